// The Settings tab's book settings: the language the compiled book declares and whether the PDF
// and the DOCX open with the cover.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

#include "app/services.h"
#include "platform/text_utils.h"
#include "ui/colours.h"
#include "ui/main_window.h"
#include "ui/page_helpers.h"

void MainWindow::_create_book_settings(QVBoxLayout* layout) {
    Settings& settings = services_.app_settings;
    QVBoxLayout* book_layout = pages::add_group(layout, QStringLiteral("📚 Pengaturan Buku"), 10);

    book_language_combo = new QComboBox;
    book_language_combo->setObjectName(QStringLiteral("book_language_combo"));
    for (const setting::Language& language : setting::book_languages) {
        const QString tag = QString::fromLatin1(language.tag);
        book_language_combo->addItem(
            QStringLiteral("%1 (%2)").arg(QString::fromUtf8(language.name), tag), tag);
    }
    // A tag written into the file by hand that the list lacks still shows, as itself.
    const QString stored = settings.book_language();
    if (book_language_combo->findData(stored) < 0) book_language_combo->addItem(stored, stored);
    book_language_combo->setCurrentIndex(book_language_combo->findData(stored));
    book_language_combo->setToolTip(
        QStringLiteral("Bahasa yang dinyatakan buku jadi: di EPUB, dan di metadata PDF dan DOCX. "
                       "Pembaca e-book memakainya untuk huruf, pemenggalan kata dan suara."));
    book_layout->addLayout(
        pages::labelled_row(QStringLiteral("Bahasa buku:"), book_language_combo));

    checkbox_cover_in_book = new QCheckBox(text::ui_text(QStringLiteral("Sampul di PDF dan DOCX")));
    checkbox_cover_in_book->setObjectName(QStringLiteral("checkbox_cover_in_book"));
    checkbox_cover_in_book->setToolTip(
        QStringLiteral("Halaman pertama PDF dan DOCX berisi sampul buku (seperti sampul EPUB), "
                       "sebelum halaman judul."));
    checkbox_cover_in_book->setChecked(settings.value(setting::cover_in_pdf_docx));
    book_layout->addWidget(checkbox_cover_in_book);
}

void MainWindow::_save_book_settings() {
    Settings& settings = services_.app_settings;
    // Members of our own, written only when they differ from the default.
    const QString language = book_language_combo->currentData().toString();
    const QString language_key = QString::fromLatin1(setting::book_language.key);
    if (language == QLatin1String(setting::book_language.fallback))
        settings.remove(language_key);
    else
        settings.set(language_key, json_io::sstr(language));
    const QString cover_key = QString::fromLatin1(setting::cover_in_pdf_docx.key);
    if (checkbox_cover_in_book->isChecked())
        settings.set(cover_key, true);
    else
        settings.remove(cover_key);
}
