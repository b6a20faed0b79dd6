// The Settings tab's book settings: the language and the author new books start with, whether the
// PDF and the DOCX open with the cover and the PDF's chapters on a right-hand page, and how step 4
// writes the chapters (going on with cut ones, the book as context).
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/services.h"
#include "platform/text_utils.h"
#include "ui/colours.h"
#include "ui/page_context.h"
#include "ui/page_helpers.h"
#include "ui/pages/settings_page.h"

// Each widget starts from its stored setting, and _save_book_settings reads the same widgets back.
// A new setting therefore needs a part in both methods; with only this one, the user's change
// would be shown but not kept.
void SettingsPage::_create_book_settings(QVBoxLayout* layout) {
    Settings& settings = context_.services.app_settings;
    QVBoxLayout* book_layout = pages::add_group(layout, QStringLiteral("📚 Pengaturan Buku"), 10);

    book_language_combo = new QComboBox;
    book_language_combo->setObjectName(QStringLiteral("book_language_combo"));
    // The visible text is for the reader only. The tag is the item's data, and that is what is
    // looked up below and read when saving.
    for (const setting::Language& language : setting::book_languages) {
        const QString tag = QString::fromLatin1(language.tag);
        book_language_combo->addItem(
            QStringLiteral("%1 (%2)").arg(QString::fromUtf8(language.name), tag), tag);
    }
    // A tag written into the file by hand that the list lacks still shows, as itself.
    const QString stored = settings.book_language();
    if (book_language_combo->findData(stored) < 0) book_language_combo->addItem(stored, stored);
    // The lookup finds an item in every case, because an unlisted tag was just added. Without that
    // step findData would give -1, the box would stand on nothing, and saving would store an empty
    // tag over the user's own.
    book_language_combo->setCurrentIndex(book_language_combo->findData(stored));
    book_language_combo->setToolTip(
        QStringLiteral("Bahasa yang dinyatakan buku jadi: di EPUB, dan di metadata PDF dan DOCX. "
                       "Pembaca e-book memakainya untuk huruf, pemenggalan kata dan suara."));
    book_layout->addLayout(
        pages::labelled_row(QStringLiteral("Bahasa buku:"), book_language_combo));

    default_author_input = new QLineEdit;
    default_author_input->setObjectName(QStringLiteral("default_author_input"));
    default_author_input->setText(settings.value(setting::default_author));
    default_author_input->setToolTip(
        tr("Penulis yang diisikan untuk setiap buku baru; bisa diubah per buku di Wizard."));
    book_layout->addLayout(pages::labelled_row(tr("Nama penulis default:"), default_author_input));

    checkbox_cover_in_book = new QCheckBox(text::ui_text(QStringLiteral("Sampul di PDF dan DOCX")));
    checkbox_cover_in_book->setObjectName(QStringLiteral("checkbox_cover_in_book"));
    checkbox_cover_in_book->setToolTip(
        QStringLiteral("Halaman pertama PDF dan DOCX berisi sampul buku (seperti sampul EPUB), "
                       "sebelum halaman judul."));
    checkbox_cover_in_book->setChecked(settings.value(setting::cover_in_pdf_docx));
    book_layout->addWidget(checkbox_cover_in_book);

    checkbox_chapters_on_right =
        new QCheckBox(text::ui_text(tr("Bab dimulai di halaman kanan (PDF)")));
    checkbox_chapters_on_right->setObjectName(QStringLiteral("checkbox_chapters_on_right"));
    checkbox_chapters_on_right->setToolTip(
        tr("Setiap bab PDF dimulai di halaman bernomor ganjil, seperti buku cetak; halaman "
           "sebelumnya dibiarkan kosong bila perlu."));
    checkbox_chapters_on_right->setChecked(settings.value(setting::chapters_on_right_page));
    book_layout->addWidget(checkbox_chapters_on_right);

    checkbox_auto_continue =
        new QCheckBox(text::ui_text(QStringLiteral("Lanjutkan otomatis bab terpotong")));
    checkbox_auto_continue->setObjectName(QStringLiteral("checkbox_auto_continue"));
    // The limit comes from the setting's constant, so the tooltip follows when the number changes.
    checkbox_auto_continue->setToolTip(
        QStringLiteral("Bab yang terpotong di batas token langsung dilanjutkan di Step 4, paling "
                       "banyak %1 kali, sebelum pindah ke bab berikutnya.")
            .arg(setting::max_auto_continuations));
    checkbox_auto_continue->setChecked(settings.value(setting::auto_continue_cut_chapters));
    book_layout->addWidget(checkbox_auto_continue);

    checkbox_chapter_context = new QCheckBox(text::ui_text(QStringLiteral("Konteks antarbab")));
    checkbox_chapter_context->setObjectName(QStringLiteral("checkbox_chapter_context"));
    checkbox_chapter_context->setToolTip(
        QStringLiteral("Setiap bab ditulis dengan judul buku, daftar isi lengkap dan (bila bab "
                       "ditulis satu per satu) ringkasan bab sebelumnya, agar bab tidak saling "
                       "mengulang. Menambah token di setiap permintaan."));
    checkbox_chapter_context->setChecked(settings.value(setting::chapter_context));
    book_layout->addWidget(checkbox_chapter_context);
}

// A value equal to its default is removed instead of skipped. Skipping it would leave an earlier
// choice in the settings, and the user could not get back to the default.
void SettingsPage::_save_book_settings() {
    Settings& settings = context_.services.app_settings;
    // Members of our own, written only when they differ from the default.
    const QString language = book_language_combo->currentData().toString();
    const QString language_key = QString::fromLatin1(setting::book_language.key);
    // Going back to the fallback language clears the key; another tag is stored as it stands in
    // the item's data, including one that the list does not know.
    if (language == QLatin1String(setting::book_language.fallback))
        settings.remove(language_key);
    else
        settings.set(language_key, json_io::sstr(language));
    // Trimmed before the test, so a name made of spaces counts as no author and removes the key,
    // and a real name is stored without blanks around it.
    const QString author = default_author_input->text().trimmed();
    const QString author_key = QString::fromLatin1(setting::default_author.key);
    if (author.isEmpty())
        settings.remove(author_key);
    else
        settings.set(author_key, json_io::sstr(author));
    // Pairs each checkbox with the key of the setting it was loaded from. A checkbox added above
    // needs its row here, or its state is never stored; a box paired with the wrong key would
    // overwrite another switch.
    const std::pair<QCheckBox*, std::string_view> switches[] = {
        {checkbox_cover_in_book, setting::cover_in_pdf_docx.key},
        {checkbox_chapters_on_right, setting::chapters_on_right_page.key},
        {checkbox_auto_continue, setting::auto_continue_cut_chapters.key},
        {checkbox_chapter_context, setting::chapter_context.key}};
    // An unticked box removes its key instead of storing false, so this loop suits only switches
    // that are off by default. One that is on by default would come back ticked after being turned
    // off, and needs the reverse: false stored when unticked, the key removed when ticked.
    for (const auto& [box, key] : switches) {
        const QString name = QString::fromLatin1(key);
        if (box->isChecked())
            settings.set(name, true);
        else
            settings.remove(name);
    }
}
