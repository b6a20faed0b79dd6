#pragma once

#include <QString>
#include <memory>
#include <vector>

class QTranslator;

// The window's texts in another language: Qt's translation files (liravon_{tag}.qm, made from
// translations/liravon_{tag}.ts by the build) loaded into a QTranslator at start. The window's own
// texts, the source of every translation, are the Indonesian ones ("id"), which need no file.
namespace interface_translation {

inline constexpr const char* kOwnLanguage = "id";

struct Language {
    QString tag;   // "id", "en"
    QString name;  // as the Settings tab offers it: "Indonesia", "English"
};

// The window's own language first, then every translation found, by tag.
std::vector<Language> available();

// The folders searched for liravon_{tag}.qm, in this order: the installed program's
// share/liravon/translations, the program's own folder's translations/ (a build tree), then the
// translations built into the program.
QStringList search_folders();

// The translator for `tag`, installed on the application; null for the window's own language or
// a tag without a translation (*error then says why). Removed again when destroyed.
std::unique_ptr<QTranslator> install(const QString& tag, QString* error = nullptr);

}  // namespace interface_translation
