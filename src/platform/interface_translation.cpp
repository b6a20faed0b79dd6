/*
 * Finds the compiled window translations next to the program or in its resources, lists their
 * languages and installs the chosen one. Listing and installing walk the same folders, so a listed
 * tag can be looked up again by its file name.
 */
#include "platform/interface_translation.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QTranslator>
#include <algorithm>

namespace interface_translation {

namespace {

const QString kPrefix = QStringLiteral("liravon_");
const QString kSuffix = QStringLiteral(".qm");

// The name a language is offered by: the two the program ships by their fixed names, any other
// by its own name for itself.
QString name_of(const QString& tag) {
    if (tag == QLatin1String(kOwnLanguage)) return QStringLiteral("Indonesia");
    if (tag == QLatin1String("en")) return QStringLiteral("English");
    const QLocale locale(tag);
    // A tag Qt does not know gives the C locale and is shown as itself: "xx" becomes "Xx".
    QString name = locale.language() == QLocale::C ? tag : locale.nativeLanguageName();
    if (!name.isEmpty()) name[0] = name[0].toUpper();
    return name;
}

}  // namespace

// Order matters: install() takes the first folder that loads.
QStringList search_folders() {
    const QString program = QCoreApplication::applicationDirPath();
    return {QDir::cleanPath(program + QStringLiteral("/../share/liravon/translations")),
            program + QStringLiteral("/translations"), QStringLiteral(":/translations")};
}

std::vector<Language> available() {
    std::vector<Language> languages = {
        {QString::fromLatin1(kOwnLanguage), name_of(QString::fromLatin1(kOwnLanguage))}};
    QStringList tags;
    for (const QString& folder : search_folders()) {
        const QStringList files =
            QDir(folder).entryList({kPrefix + QLatin1Char('*') + kSuffix}, QDir::Files);
        // "liravon_de.qm" has 13 characters; less 8 and 3, the tag is "de". A tag found in several
        // folders is listed once.
        for (const QString& file : files) {
            const QString tag =
                file.mid(kPrefix.size(), file.size() - kPrefix.size() - kSuffix.size());
            if (!tag.isEmpty() && tag != QLatin1String(kOwnLanguage) && !tags.contains(tag))
                tags << tag;
        }
    }
    std::sort(tags.begin(), tags.end());
    for (const QString& tag : std::as_const(tags)) languages.push_back({tag, name_of(tag)});
    return languages;
}

// Null without an error means the built-in language. The caller must keep the returned translator
// alive, since destroying it uninstalls it.
std::unique_ptr<QTranslator> install(const QString& tag, QString* error) {
    if (tag == QLatin1String(kOwnLanguage)) return nullptr;
    auto translator = std::make_unique<QTranslator>();
    for (const QString& folder : search_folders()) {
        // With null delimiters Qt also tries shorter names cut at "_" or ".": "de_AT" can load
        // liravon_de.qm.
        if (!translator->load(kPrefix + tag, folder, QString(), kSuffix)) continue;
        if (!QCoreApplication::installTranslator(translator.get())) break;
        return translator;
    }
    if (error)
        *error = QStringLiteral("no translation of the window into \"%1\" (%2%1%3)")
                     .arg(tag, kPrefix, kSuffix);
    return nullptr;
}

}  // namespace interface_translation
