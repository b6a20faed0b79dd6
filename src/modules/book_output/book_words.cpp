/*
 * Maps a book's language tag to the fixed words its pages print. One table, built on the first
 * lookup and only read afterwards, holds an entry per primary language subtag. book_words cuts the
 * tag down to that subtag and hands out a reference into the table, falling back to English;
 * chapter_heading then fills the entry's chapter pattern with a number and a title.
 */
#include "modules/book_output/book_words.h"

#include <QHash>

namespace {

// The arguments stand in the order of BookWords' fields, because the result is filled by position:
// two swapped strings would still compile and print the wrong word.
BookWords words(const char* contents, const char* chapter, const char* introduction,
                const char* conclusion, const char* untitled, const char* cover) {
    return {QString::fromUtf8(contents),     QString::fromUtf8(chapter),
            QString::fromUtf8(introduction), QString::fromUtf8(conclusion),
            QString::fromUtf8(untitled),     QString::fromUtf8(cover)};
}

const QHash<QString, BookWords>& table() {
    // Initialised once, on first use, and C++ makes that initialisation thread-safe, so worker
    // threads may look words up too. Keys must be lower case, as book_words lowercases the tag
    // before it searches.
    static const QHash<QString, BookWords> words_of = {
        {QStringLiteral("id"),
         words("Daftar Isi", "Bab %1: %2", "Pendahuluan", "Penutup", "(Tanpa judul)", "Sampul")},
        {QStringLiteral("en"),
         words("Contents", "Chapter %1: %2", "Introduction", "Conclusion", "(Untitled)", "Cover")},
        {QStringLiteral("ms"),
         words("Kandungan", "Bab %1: %2", "Pengenalan", "Kesimpulan", "(Tiada tajuk)", "Kulit")},
        {QStringLiteral("es"), words("Índice", "Capítulo %1: %2", "Introducción", "Conclusión",
                                     "(Sin título)", "Portada")},
        {QStringLiteral("pt"),
         words("Sumário", "Capítulo %1: %2", "Introdução", "Conclusão", "(Sem título)", "Capa")},
        {QStringLiteral("fr"), words("Table des matières", "Chapitre %1\u00A0: %2", "Introduction",
                                     "Conclusion", "(Sans titre)", "Couverture")},
        {QStringLiteral("de"),
         words("Inhalt", "Kapitel %1: %2", "Einleitung", "Schluss", "(Ohne Titel)", "Umschlag")},
        {QStringLiteral("nl"),
         words("Inhoud", "Hoofdstuk %1: %2", "Inleiding", "Conclusie", "(Zonder titel)", "Omslag")},
        {QStringLiteral("tr"),
         words("İçindekiler", "Bölüm %1: %2", "Giriş", "Sonuç", "(Başlıksız)", "Kapak")},
        {QStringLiteral("ru"), words("Содержание", "Глава %1: %2", "Введение", "Заключение",
                                     "(Без названия)", "Обложка")},
        {QStringLiteral("vi"),
         words("Mục lục", "Chương %1: %2", "Lời mở đầu", "Kết luận", "(Không có tiêu đề)", "Bìa")},
        {QStringLiteral("tl"),
         words("Nilalaman", "Kabanata %1: %2", "Panimula", "Wakas", "(Walang pamagat)", "Pabalat")},
        {QStringLiteral("ja"),
         words("目次", "第%1章　%2", "はじめに", "おわりに", "（無題）", "表紙")},
        {QStringLiteral("zh"), words("目录", "第%1章　%2", "前言", "结语", "（无标题）", "封面")},
        {QStringLiteral("ko"), words("목차", "제%1장: %2", "서론", "결론", "(제목 없음)", "표지")},
        {QStringLiteral("th"), words("สารบัญ", "บทที่ %1: %2", "บทนำ", "บทสรุป", "(ไม่มีชื่อ)", "ปก")},
        {QStringLiteral("hi"),
         words("विषय-सूची", "अध्याय %1: %2", "परिचय", "निष्कर्ष", "(शीर्षकहीन)", "आवरण")},
        {QStringLiteral("ar"),
         words("المحتويات", "الفصل %1: %2", "مقدمة", "خاتمة", "(بدون عنوان)", "الغلاف")},
    };
    return words_of;
}

}  // namespace

// The number goes in before the title, so the title is not searched for "%1": with "Bab %1: %2",
// number 3 and title "50%1" give "Bab 3: 50%1". The replacing is done on a copy, which leaves the
// shared table entry untouched.
QString BookWords::chapter_heading(long long number, const QString& title) const {
    // One pass: a title holding "%1" stays as it is.
    return QString(chapter)
        .replace(QStringLiteral("%1"), QString::number(number))
        .replace(QStringLiteral("%2"), title);
}

const BookWords& book_words(const QString& language) {
    // "pt-BR" becomes "pt" and "EN" becomes "en". Only a hyphen splits the tag, so "pt_BR" stays
    // whole, matches no key and gets the English words, as an empty tag does.
    const QString primary = language.section(u'-', 0, 0).toLower();
    const auto& words_of = table();
    const auto it = words_of.constFind(primary);
    // The "en" entry has to stay in the table: its lookup is dereferenced without a check.
    return it != words_of.constEnd() ? *it : *words_of.constFind(QStringLiteral("en"));
}
