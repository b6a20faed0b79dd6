#include "modules/generation/book_language.h"

#include <QLocale>

#include "config/settings.h"
#include "modules/generation/ebook_project.h"

namespace {

// The English names of the languages the Settings tab offers: a model reads English best, and the
// name must not depend on the Qt version's locale data.
const std::pair<const char*, const char*> kEnglishNames[] = {
    {"id", "Indonesian"}, {"en", "English"}, {"ms", "Malay"},      {"jv", "Javanese"},
    {"su", "Sundanese"},  {"ar", "Arabic"},  {"zh", "Chinese"},    {"ja", "Japanese"},
    {"ko", "Korean"},     {"th", "Thai"},    {"vi", "Vietnamese"}, {"tl", "Tagalog"},
    {"hi", "Hindi"},      {"es", "Spanish"}, {"pt", "Portuguese"}, {"fr", "French"},
    {"de", "German"},     {"nl", "Dutch"},   {"ru", "Russian"},    {"tr", "Turkish"},
};

QString primary_subtag(const QString& tag) { return tag.section(QLatin1Char('-'), 0, 0).toLower(); }

// The name the Settings tab shows without its Indonesian gloss: "日本語 (Jepang)" gives "日本語".
QString native_name(const QString& primary) {
    for (const setting::Language& language : setting::book_languages) {
        if (QLatin1String(language.tag.data(), qsizetype(language.tag.size())) != primary) continue;
        QString name = QString::fromUtf8(language.name.data(), qsizetype(language.name.size()));
        const qsizetype gloss = name.indexOf(QStringLiteral(" ("));
        return gloss < 0 ? name : name.left(gloss);
    }
    return {};
}

}  // namespace

BookLanguage::BookLanguage(const QString& tag) : tag_(tag), primary_(primary_subtag(tag)) {}

QString BookLanguage::name() const {
    QString english;
    for (const auto& [tag, name] : kEnglishNames) {
        if (primary_ == QLatin1String(tag)) english = QString::fromLatin1(name);
    }
    if (english.isEmpty()) {
        const QLocale::Language language = QLocale(primary_).language();
        if (language != QLocale::C && language != QLocale::AnyLanguage)
            english = QLocale::languageToString(language);
    }
    if (english.isEmpty()) return tag_;
    // A tag with a region or script says more than the language's name: it goes along.
    if (tag_.toLower() != primary_) return english + QStringLiteral(" (") + tag_ + QLatin1Char(')');
    const QString native = native_name(primary_);
    if (native.isEmpty() || native == english) return english;
    return english + QStringLiteral(" (") + native + QLatin1Char(')');
}

QString BookLanguage::instruction(bool keep_labels) const {
    if (is_indonesian() || is_english()) return {};
    QString line = QStringLiteral("LANGUAGE: Write your whole answer in ") + name();
    if (keep_labels)
        line += QStringLiteral(
            ", but keep the labels of the output format exactly as this prompt "
            "writes them");
    return line + QLatin1Char('.');
}

QString BookLanguage::with_instruction(const QString& tmpl, bool keep_labels) const {
    const QString line = instruction(keep_labels);
    if (line.isEmpty()) return tmpl;
    // The templates end with a line feed; their last paragraph starts after the last blank line.
    const qsizetype blank = tmpl.lastIndexOf(QStringLiteral("\n\n"), tmpl.size() - 2);
    if (blank < 0) return tmpl + line + QLatin1Char('\n');
    return tmpl.left(blank + 2) + line + QStringLiteral("\n\n") + tmpl.mid(blank + 2);
}

BookLanguage project_language(const EbookProject& project, const Settings& settings) {
    const QString own = project.language();
    return BookLanguage(own.isEmpty() ? settings.book_language() : own);
}
