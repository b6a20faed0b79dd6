/*
 * Builds the five wizard steps, from idea to compiled book, and drives them through background
 * tasks. A step's click handler refuses to run beside another task, checks its input where needed,
 * disables its own button and starts the worker task with its parameters. The matching completion
 * method then turns the button back on, opens the next step and shows the result. The steps share
 * the generator's `current_project`, which may be unset, so it is fetched again in each method and
 * tested before use. `show_project` and `clear_book` fill or empty the page outside that sequence.
 */
#include "ui/pages/wizard_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTextEdit>
#include <QVBoxLayout>
#include <exception>

#include "app/services.h"
#include "modules/generation/word_stats.h"
#include "platform/logging.h"
#include "platform/text_utils.h"
#include "platform/user_dialogs.h"
#include "ui/colours.h"
#include "ui/page_context.h"
#include "ui/page_helpers.h"
#include "ui/task_runner.h"
#include "ui/worker_tasks.h"

namespace {

// Padding and font size are CSS lengths with their unit, such as "15px", but the minimum height is
// a bare number, because the style template adds the "px" itself.
struct ButtonLook {
    const char* background;
    const char* hover;
    const char* padding;
    const char* font_size;
    int min_height;
};

// Styles and names one step button. The theme pass runs on the template before the placeholders
// are filled, so it sees only the colour names written in the template. The `arg` calls then fill
// the lowest open placeholders: the first takes %1 to %3, the next the height as %4, the last the
// hover colour as %5. A height of 40 gives "min-height: 40px".
QPushButton* make_step_button(const QString& text, const char* name, const ButtonLook& look,
                              bool enabled) {
    auto* button = pages::styled_button(
        text, QString::fromLatin1(name),
        colours::themed(QStringLiteral("QPushButton { background-color: %1; color: white; "
                                       "font-weight: bold; padding: %2; font-size: %3; "
                                       "border-radius: 5px; min-height: %4px; }\n"
                                       "QPushButton:hover { background-color: %5; }\n"
                                       "QPushButton:disabled { background-color: @silver; }"))
            .arg(QLatin1String(look.background), QLatin1String(look.padding),
                 QLatin1String(look.font_size))
            .arg(look.min_height)
            .arg(QLatin1String(look.hover)));
    button->setEnabled(enabled);
    return button;
}

// A metadata value as display text; values of other types than text show as their JSON.
QString value_text(const Json& value) {
    // Text is unwrapped before the JSON route, which would show it with its quotes and escapes.
    if (value.is_string()) return json_io::qstr(value.get<std::string>());
    return QString::fromUtf8(json_io::dump(value, json_io::Form::WorkingFile));
}

// "N/A" stands for a missing member or for metadata that is not an object. A member that is
// present but empty is shown as it is, not as "N/A".
QString member_text(const Json& metadata, const char* key) {
    if (!metadata.is_object() || !metadata.contains(key)) return QStringLiteral("N/A");
    return value_text(metadata.at(key));
}

// A missing member or one that is not an array gives an empty list, so the summary keeps its
// heading with nothing below it.
QStringList member_list(const Json& metadata, const char* key) {
    QStringList items;
    if (!metadata.is_object() || !metadata.contains(key) || !metadata.at(key).is_array()) {
        return items;
    }
    for (const Json& item : metadata.at(key)) items << value_text(item);
    return items;
}

}  // namespace

// Builds the HTML that `niche_result` shows, both after an analysis and when a saved project is
// opened. The tags are written here and only the values are escaped: a niche "A<B" goes in as
// "A&lt;B".
QString WizardPage::_niche_summary(const Json& metadata) {
    // The values come from the model; escaped so that markup in them shows as text.
    QString html = QStringLiteral("\n<b>Niche Utama:</b> ") +
                   member_text(metadata, "niche").toHtmlEscaped() +
                   QStringLiteral("<br><br>\n<b>Sub-Niche:</b><br>\n");
    for (const QString& sub : member_list(metadata, "sub_niches")) {
        html += QStringLiteral("• ") + sub.toHtmlEscaped() + QStringLiteral("<br>");
    }
    html += QStringLiteral("<br>\n<b>Target Audiens:</b><br>\n") +
            member_text(metadata, "target_audience").toHtmlEscaped() +
            QStringLiteral("<br><br>\n<b>SEO Keywords:</b><br>\n");
    // Each keyword is escaped in place before the join, so "seo" and "iklan" become "seo, iklan"
    // on one line, unlike the sub-niches with a line for each.
    QStringList keywords = member_list(metadata, "seo_keywords");
    for (QString& keyword : keywords) keyword = keyword.toHtmlEscaped();
    html += keywords.join(QStringLiteral(", ")) + QStringLiteral("\n");
    return html;
}

// Creates the widgets from top to bottom, one group for each step. Only the titles button starts
// enabled; the others wait for the completion methods, a change to the contents, or
// `show_project`.
WizardPage::WizardPage(PageContext& context, QWidget* parent) : QWidget(parent), context_(context) {
    const pages::ScrollPage page = pages::scroll_page(
        QStringLiteral("QScrollArea { border: none; background: transparent; }"), this);
    page.content->setObjectName(QStringLiteral("wizard_content"));
    // The rule names the content widget by its object name, so that the transparent background
    // does not spread to the widgets inside it. The name set above must stay the same as the one
    // in this rule.
    page.content->setStyleSheet(
        QStringLiteral("QWidget#wizard_content { background: transparent; }"));
    QVBoxLayout* layout = page.layout;

    const ButtonLook small_blue{colours::blue, colours::blue_dark, "10px", "13px", 40};
    const ButtonLook small_green{colours::green, colours::green_dark, "10px", "13px", 40};
    const ButtonLook small_orange{colours::orange, colours::orange_dark, "10px", "13px", 40};
    const ButtonLook big_purple{colours::purple, colours::purple_dark, "15px", "14px", 50};
    const ButtonLook big_red{colours::red, colours::red_dark, "15px", "14px", 50};

    // Step 1
    QVBoxLayout* step1 =
        pages::add_group(layout, QStringLiteral("📌 STEP 1: Generate Judul Ebook"), 10);
    step1->addWidget(new QLabel(QStringLiteral("Masukkan ide ebook Anda:")));
    idea_input = new QLineEdit;
    idea_input->setObjectName(QStringLiteral("idea_input"));
    idea_input->setPlaceholderText(
        QStringLiteral("Contoh: cara sukses berbisnis online untuk pemula"));
    idea_input->setStyleSheet(QStringLiteral("padding: 8px; font-size: 12px;"));
    idea_input->setMinimumHeight(35);
    step1->addWidget(idea_input);
    num_titles_spin = pages::spin_box(QStringLiteral("num_titles_spin"), 3, 10, 5, 80);
    step1->addLayout(pages::labelled_row(QStringLiteral("Jumlah judul:"), num_titles_spin));
    btn_generate_titles = make_step_button(QStringLiteral("🤖 Generate Judul"),
                                           "btn_generate_titles", small_blue, true);
    connect(btn_generate_titles, &QPushButton::clicked, this, &WizardPage::_on_generate_titles);
    step1->addWidget(btn_generate_titles);
    titles_list = new QListWidget;
    titles_list->setObjectName(QStringLiteral("titles_list"));
    // With single selection `_on_select_title` can take the first selected item as the chosen
    // title.
    titles_list->setSelectionMode(QAbstractItemView::SingleSelection);
    titles_list->setStyleSheet(QStringLiteral("padding: 5px; font-size: 12px;"));
    titles_list->setMinimumHeight(120);
    step1->addWidget(titles_list);

    // Step 2
    QVBoxLayout* step2 =
        pages::add_group(layout, QStringLiteral("📊 STEP 2: Pilih Judul & Analisis Niche"), 10);
    btn_select_title = make_step_button(QStringLiteral("✅ Pilih Judul & Analisis"),
                                        "btn_select_title", small_green, false);
    connect(btn_select_title, &QPushButton::clicked, this, &WizardPage::_on_select_title);
    step2->addWidget(btn_select_title);
    niche_result = new QTextEdit;
    niche_result->setObjectName(QStringLiteral("niche_result"));
    niche_result->setReadOnly(true);
    niche_result->setPlaceholderText(QStringLiteral("Hasil analisis niche akan muncul di sini..."));
    niche_result->setMinimumHeight(120);
    niche_result->setMaximumHeight(200);
    step2->addWidget(niche_result);
    author_input = new QLineEdit;
    author_input->setObjectName(QStringLiteral("author_input"));
    // The author starts from the settings and the subtitle starts empty; `clear_book` restores the
    // same state.
    author_input->setText(context_.services.app_settings.value(setting::default_author));
    author_input->setToolTip(tr("Nama penulis di halaman judul, sampul dan metadata buku."));
    step2->addLayout(pages::labelled_row(tr("Penulis:"), author_input));
    subtitle_input = new QLineEdit;
    subtitle_input->setObjectName(QStringLiteral("subtitle_input"));
    subtitle_input->setToolTip(tr("Subjudul di bawah judul, di halaman judul dan metadata buku."));
    step2->addLayout(pages::labelled_row(tr("Subjudul:"), subtitle_input));
    // `editingFinished` comes with Enter or when the field loses focus, not with `setText`.
    // Filling the fields from code therefore does not write to the project.
    for (QLineEdit* field : {author_input, subtitle_input})
        connect(field, &QLineEdit::editingFinished, this, &WizardPage::_store_book_data);

    // Step 3
    QVBoxLayout* step3 =
        pages::add_group(layout, QStringLiteral("📚 STEP 3: Generate Daftar Isi (TOC)"), 10);
    num_chapters_spin = pages::spin_box(QStringLiteral("num_chapters_spin"), 5, 30, 10, 80);
    step3->addLayout(pages::labelled_row(QStringLiteral("Jumlah bab:"), num_chapters_spin));
    btn_generate_toc = make_step_button(QStringLiteral("📋 Generate Daftar Isi"), "btn_generate_toc",
                                        small_orange, false);
    connect(btn_generate_toc, &QPushButton::clicked, this, &WizardPage::_on_generate_toc);
    step3->addWidget(btn_generate_toc);
    toc_list = new QListWidget;
    toc_list->setObjectName(QStringLiteral("toc_list"));
    toc_list->setStyleSheet(QStringLiteral("padding: 5px; font-size: 11px;"));
    toc_list->setMinimumHeight(150);
    step3->addWidget(toc_list);

    // Step 4
    QVBoxLayout* step4 =
        pages::add_group(layout, QStringLiteral("✍️ STEP 4: Generate Semua Bab"), 10);
    checkbox_add_tables = new QCheckBox(text::ui_text(QStringLiteral("Tambahkan Tabel")));
    checkbox_add_tables->setObjectName(QStringLiteral("checkbox_add_tables"));
    checkbox_add_quotes = new QCheckBox(text::ui_text(QStringLiteral("Tambahkan Kutipan")));
    checkbox_add_quotes->setObjectName(QStringLiteral("checkbox_add_quotes"));
    auto* options = new QHBoxLayout;
    options->addWidget(checkbox_add_tables);
    options->addWidget(checkbox_add_quotes);
    options->addStretch();
    step4->addLayout(options);
    btn_generate_chapters =
        make_step_button(QStringLiteral("🚀 Generate Semua Bab (Proses Panjang!)"),
                         "btn_generate_chapters", big_purple, false);
    connect(btn_generate_chapters, &QPushButton::clicked, this, &WizardPage::_on_generate_chapters);
    step4->addWidget(btn_generate_chapters);

    // Step 5
    QVBoxLayout* step5 = pages::add_group(layout, QStringLiteral("📦 STEP 5: Kompilasi Ebook"), 10);
    format_combo = new QComboBox;
    format_combo->setObjectName(QStringLiteral("format_combo"));
    // These entries are values as well as labels: the chosen text is passed unchanged to the
    // compile task as its `output_format`.
    format_combo->addItems({QStringLiteral("pdf"), QStringLiteral("docx"), QStringLiteral("epub")});
    format_combo->setCurrentIndex(0);
    format_combo->setMinimumWidth(100);
    step5->addLayout(pages::labelled_row(QStringLiteral("Format output:"), format_combo));
    btn_compile =
        make_step_button(QStringLiteral("📥 Compile Ebook"), "btn_compile", big_red, false);
    connect(btn_compile, &QPushButton::clicked, this, &WizardPage::_on_compile_ebook);
    step5->addWidget(btn_compile);

    // The stretch takes the spare height in a tall window, so the groups stay together at the top.
    layout->addStretch(1);
    // The scroll area paints the content's background when it takes the content; the wizard shows
    // the tab behind it instead.
    page.scroll->viewport()->setAutoFillBackground(false);
    page.content->setAutoFillBackground(false);
}

// ---- handlers

void WizardPage::_on_generate_titles() {
    // Comes before everything else because this handler replaces the current project, which a
    // running task may still be working on.
    if (context_.tasks.warn_if_running()) return;
    const QString idea = idea_input->text().trimmed();
    if (idea.isEmpty()) {
        context_.dialogs.warning(context_.window, QStringLiteral("Error"),
                                 QStringLiteral("❌ Masukkan ide ebook terlebih dahulu!"));
        return;
    }
    // Counts code points and not UTF-16 units, so an emoji counts as one rather than two. After
    // trimming, "bisnis ok" has 9 and is refused, while "bisnis oke" has 10 and passes.
    if (text::code_point_count(idea) < 10) {
        context_.dialogs.warning(
            context_.window, QStringLiteral("Error"),
            QStringLiteral("❌ Ide terlalu pendek!\n\nJelaskan lebih detail tentang "
                           "ebook yang ingin Anda buat."));
        return;
    }
    try {
        const int num_titles = num_titles_spin->value();
        // Must come before `_store_book_data`, which writes to whatever project is current; the
        // other way round the fields would go into the previous book.
        context_.services.ebook_generator.create_new_project(idea);
        // The new book takes the author and the subtitle as the fields hold them.
        _store_book_data();
        // The preview shows the new book (no chapters yet), nothing of the one before.
        emit new_book_started();
        btn_generate_titles->setEnabled(false);
        context_.status_label->setText(QStringLiteral("🔄 Generating titles..."));
        // The progress values are fixed marks for the stages, not measurements: titles run from 10
        // to 20, the niche from 25 to 35, the contents from 40 to 50, the chapters from 50 to 100,
        // and compiling from 92 to 100.
        context_.progress_bar->setValue(10);
        context_.tasks.start(
            worker_task::generate_titles,
            {{QStringLiteral("idea"), idea}, {QStringLiteral("num_titles"), num_titles}});
    } catch (const std::exception& e) {
        const QString error = QString::fromUtf8(e.what());
        logging::error(QStringLiteral("Error in _on_generate_titles: %1").arg(error));
        context_.dialogs.critical(context_.window, QStringLiteral("Error"),
                                  QStringLiteral("❌ Error generating titles:\n\n%1").arg(error));
        // An exception here means that the normal completion cannot be counted on to restore the
        // button, so it is enabled again for another try. The project may already have been
        // replaced by then.
        btn_generate_titles->setEnabled(true);
        context_.status_label->setText(QStringLiteral("❌ Error!"));
    }
}

void WizardPage::_on_titles_received(const QStringList& titles) {
    // Once the window is closing the list is left alone. Otherwise this only fills the list; the
    // buttons, the status and the message belong to `_on_titles_generated`.
    if (context_.closing) return;
    titles_list->clear();
    titles_list->addItems(titles);
}

void WizardPage::_on_select_title() {
    if (context_.tasks.warn_if_running()) return;
    // The button can be enabled with nothing selected, since new titles arrive unselected, so the
    // selection is checked on each click.
    const QList<QListWidgetItem*> selected = titles_list->selectedItems();
    if (selected.isEmpty()) {
        context_.dialogs.warning(context_.window, QStringLiteral("Tidak Ada Pilihan"),
                                 QStringLiteral("Silakan pilih salah satu judul dari list!"));
        return;
    }
    const QString title = selected.first()->text();
    // Disabled before the task starts and enabled again in `_on_niche_analyzed`, so a second click
    // cannot ask for the same analysis meanwhile.
    btn_select_title->setEnabled(false);
    context_.status_label->setText(QStringLiteral("📊 Sedang analisis niche..."));
    context_.progress_bar->setValue(25);
    context_.tasks.start(worker_task::analyze_niche, {{QStringLiteral("title"), title}});
}

void WizardPage::_on_generate_toc() {
    if (context_.tasks.warn_if_running()) return;
    btn_generate_toc->setEnabled(false);
    context_.status_label->setText(QStringLiteral("📚 Sedang membuat daftar isi..."));
    context_.progress_bar->setValue(40);
    // The chapter count is read at this moment; turning the spin box later affects only the next
    // run.
    context_.tasks.start(worker_task::generate_toc,
                         {{QStringLiteral("num_chapters"), num_chapters_spin->value()}});
}

void WizardPage::_on_generate_chapters() {
    if (context_.tasks.warn_if_running()) return;
    // Asked before any control changes, so a "no" leaves the page exactly as it was.
    const bool go_on =
        context_.dialogs.question(context_.window, QStringLiteral("Konfirmasi"),
                                  QStringLiteral("Proses ini akan memakan waktu lama (5-30 "
                                                 "menit).\n\n"
                                                 "Pastikan:\n"
                                                 "✅ Koneksi internet stabil\n"
                                                 "✅ API key memiliki saldo cukup\n"
                                                 "✅ Laptop tidak sleep mode\n\n"
                                                 "Lanjutkan?"));
    if (!go_on) return;
    btn_generate_chapters->setEnabled(false);
    context_.status_label->setText(QStringLiteral("✍️ Sedang menulis semua bab..."));
    context_.progress_bar->setValue(50);
    // Both options are copied into the task's parameters, so ticking a box during the run does not
    // change the chapters still to be written.
    context_.tasks.start(worker_task::generate_all_chapters,
                         {{QStringLiteral("add_tables"), checkbox_add_tables->isChecked()},
                          {QStringLiteral("add_quotes"), checkbox_add_quotes->isChecked()}});
}

void WizardPage::_on_compile_ebook() {
    if (context_.tasks.warn_if_running()) return;
    // Without any project the check reports everything as missing.
    const EbookProject empty;
    const auto project = context_.services.ebook_generator.current_project;
    // The check decides whether compiling may start, not the state of the button, which stays
    // enabled after chapters or other data have changed. What is missing is listed for the user,
    // one bullet for each item.
    const auto [valid, missing] = Validator::validate_project_data(project ? *project : empty);
    if (!valid) {
        QStringList lines;
        for (const QString& item : missing) lines << QStringLiteral("• ") + item;
        context_.dialogs.warning(context_.window, QStringLiteral("Data Tidak Lengkap"),
                                 QStringLiteral("Proyek tidak lengkap!\n\nYang kurang:\n") +
                                     lines.join(QLatin1Char('\n')));
        return;
    }
    // Picks up an author or subtitle whose field has not reported the end of its edit. It has to
    // run before the task starts, because `_store_book_data` does nothing while the project is
    // busy.
    _store_book_data();
    const QString output_format = format_combo->currentText();
    btn_compile->setEnabled(false);
    // The upper case is only for the status line: "pdf" is shown as "PDF", while the task receives
    // "pdf".
    context_.status_label->setText(
        QStringLiteral("📦 Sedang kompilasi ebook (%1)...").arg(output_format.toUpper()));
    context_.progress_bar->setValue(92);
    context_.tasks.start(worker_task::compile_ebook,
                         {{QStringLiteral("output_format"), output_format}});
}

void WizardPage::_enable_all_buttons() {
    // Enables the buttons without looking at the project, even for steps not reached yet. A
    // handler must therefore not take its enabled button as proof that the data of the earlier
    // steps exists.
    for (QPushButton* button : {btn_generate_titles, btn_select_title, btn_generate_toc,
                                btn_generate_chapters, btn_compile}) {
        button->setEnabled(true);
    }
}

// Rebuilds the list from the current project, leaving it empty when there is none. `_contents_row`
// uses a list row as an index into the table, so the labels have to keep the table's order, one
// for each entry.
void WizardPage::_fill_toc_list() {
    toc_list->clear();
    const auto project = context_.services.ebook_generator.current_project;
    if (project) toc_list->addItems(pages::chapter_labels(project->table_of_contents));
}

void WizardPage::_on_titles_generated() {
    // Opens step 2 and also gives back the titles button, so the user can ask for other titles
    // before picking one.
    btn_select_title->setEnabled(true);
    btn_generate_titles->setEnabled(true);
    context_.status_label->setText(QStringLiteral("✅ Judul berhasil digenerate!"));
    context_.progress_bar->setValue(20);
    context_.dialogs.information(
        context_.window, QStringLiteral("Sukses"),
        QStringLiteral("Judul berhasil digenerate!\n\nPilih salah satu dari list."));
}

void WizardPage::_on_niche_analyzed() {
    // The result is read from the project's metadata and not passed in, so the analysis must be
    // stored there before this runs. Without a project the old text stays.
    if (auto project = context_.services.ebook_generator.current_project) {
        niche_result->setHtml(_niche_summary(project->metadata));
    }
    btn_generate_toc->setEnabled(true);
    btn_select_title->setEnabled(true);
    context_.status_label->setText(QStringLiteral("✅ Analisis niche selesai!"));
    context_.progress_bar->setValue(35);
    // Saves now that the analysis is in the project, so a later step that fails does not cost this
    // result.
    context_.auto_save_current_project();
}

void WizardPage::_on_toc_generated() {
    // Comes first so that the list already shows the new chapters when step 4 opens and the
    // message appears.
    _fill_toc_list();
    btn_generate_chapters->setEnabled(true);
    btn_generate_toc->setEnabled(true);
    context_.status_label->setText(QStringLiteral("✅ Daftar isi berhasil dibuat!"));
    context_.progress_bar->setValue(50);
    context_.dialogs.information(
        context_.window, QStringLiteral("Sukses"),
        QStringLiteral("Daftar isi berhasil dibuat!\n\nLanjut ke Step 4."));
    context_.auto_save_current_project();
}

void WizardPage::_on_chapters_generated() {
    // Opens step 5 and leaves step 4 available for another run.
    btn_compile->setEnabled(true);
    btn_generate_chapters->setEnabled(true);
    // Sent before the message box, so that whoever listens can take up the new chapters without
    // waiting for the user to close it.
    emit chapters_written();
    context_.status_label->setText(QStringLiteral("✅ Semua bab berhasil ditulis!"));
    context_.progress_bar->setValue(100);
    const auto project = context_.services.ebook_generator.current_project;
    // Counts the entries in the table of contents, with 0 for a missing project or a table that is
    // not an array.
    const qsizetype count =
        project && project->table_of_contents.is_array() ? project->table_of_contents.size() : 0;
    const qsizetype words =
        project ? word_stats::count_book(*project, context_.chapter_token_budget()).total_words : 0;
    const int cut = project ? project->cut_chapter_count() : 0;
    // Only a run with cut chapters says so: the message of a whole run is as it always was.
    const QString cut_line = cut == 0
                                 ? QString()
                                 : QStringLiteral(
                                       "✂ Terpotong: %1 bab (ditandai \"✂ terpotong\" di Preview; "
                                       "⏩ Lanjutkan meneruskannya)\n")
                                       .arg(cut);
    // The line about cut chapters carries its own line break, so when it is empty no blank line is
    // left in the message. With 2 cut chapters it reads "Terpotong: 2 bab" between the word count
    // and the preview line.
    context_.dialogs.information(context_.window, QStringLiteral("✅ Generation Complete!"),
                                 QStringLiteral("🎉 Semua bab berhasil ditulis!\n\n"
                                                "📊 Total: %1 bab\n"
                                                "📝 Total: %2 kata\n"
                                                "%3"
                                                "✅ Preview tersedia di tab 'Preview'\n"
                                                "✅ Proyek otomatis tersimpan\n"
                                                "✅ Siap untuk compile ke PDF/DOCX\n\n"
                                                "Lanjut ke STEP 5: Compile Ebook!")
                                     .arg(count)
                                     .arg(text::grouped(words), cut_line));
    context_.auto_save_current_project();
}

void WizardPage::_on_ebook_compiled(const QString& path) {
    // Takes the last separator of either kind, so mixed paths split correctly too:
    // "C:\out/buku.pdf" gives the folder "C:\out" and the file "buku.pdf". With no separator both
    // searches return -1, the whole path is the file name and the folder stays empty.
    const qsizetype cut =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString file = cut < 0 ? path : path.mid(cut + 1);
    const QString folder = cut < 0 ? QString() : path.left(cut);
    btn_compile->setEnabled(true);
    context_.status_label->setText(QStringLiteral("✅ Ebook berhasil dibuat!"));
    context_.progress_bar->setValue(100);
    // Chapters without text are not in the book: the box names them.
    const QStringList& left_out = context_.services.ebook_generator.compiled_left_out();
    // Ends with its own line break, while the message adds another after it. The question is
    // therefore set off by one blank line whether or not chapters were left out.
    const QString left_out_line =
        left_out.isEmpty()
            ? QString()
            : tr("⚠ Belum ditulis, tidak dimasukkan: %1").arg(left_out.join(QStringLiteral(", "))) +
                  QLatin1Char('\n');
    // One `arg` call fills all three placeholders together, so a file name that contains "%2" is
    // not mistaken for a placeholder.
    const bool open = context_.dialogs.question(
        context_.window, QStringLiteral("Sukses!"),
        QStringLiteral("🎉 Ebook berhasil dibuat!\n\n📁 File: %1\n📂 Lokasi: %2\n%3\nBuka folder "
                       "output?")
            .arg(file, folder, left_out_line));
    if (open) {
        // Opens the generator's output folder and not the folder cut from the path. A relative
        // setting is resolved against the working directory; an absolute one passes through
        // unchanged.
        context_.dialogs.open_folder(
            QDir::current().absoluteFilePath(context_.services.ebook_generator.output_dir));
    }
}

// ---- the project as a whole

void WizardPage::clear_book() {
    // Empties the page only: the project, the buttons, the spin boxes and the format choice are
    // not touched.
    idea_input->clear();
    titles_list->clear();
    niche_result->clear();
    toc_list->clear();
    // The next book starts as a new one does.
    author_input->setText(context_.services.app_settings.value(setting::default_author));
    subtitle_input->clear();
}

void WizardPage::_store_book_data() {
    const auto project = context_.services.ebook_generator.current_project;
    // While a task owns the project nothing is written. The text stays in the field and is stored
    // by the next call that finds the project free, at the latest when compiling starts.
    if (!project || context_.tasks.project_busy()) return;
    const QString author = author_input->text().trimmed();
    const QString subtitle = subtitle_input->text().trimmed();
    // Compares the trimmed texts, so leaving a field without a real edit causes no save: " Ani "
    // against a stored "Ani" counts as unchanged.
    if (author == project->author() && subtitle == project->subtitle()) return;
    // Both values are set before the one save, so the file does not receive the new author with
    // the old subtitle.
    project->set_author(author);
    project->set_subtitle(subtitle);
    // A failed write is logged; the edit lives in memory and goes out with the next save.
    project->save_project();
    context_.auto_save_current_project();
}

void WizardPage::show_project(const EbookProject& project) {
    const Json& metadata = project.metadata;
    // Nothing of the previous book stays on screen: a title picked from its list would retitle
    // this one, and its analysis would pass for this book's.
    idea_input->setText(json_io::string_or(metadata, "idea", QString()));
    titles_list->clear();
    // Without this test a project that has not been analysed would show a summary full of "N/A". A
    // missing or empty niche clears the box instead.
    if (metadata.is_object() && metadata.contains("niche") &&
        json_io::truthy(metadata.at("niche"))) {
        niche_result->setHtml(_niche_summary(metadata));
    } else {
        niche_result->clear();
    }
    toc_list->clear();
    // Reads the project that was passed in; `_fill_toc_list` would read the generator's current
    // one, which need not be the same object.
    toc_list->addItems(pages::chapter_labels(project.table_of_contents));
    author_input->setText(project.author());
    subtitle_input->setText(project.subtitle());

    // Only enabled here, never disabled: the steps reached before stay reachable.
    const Json& toc = project.table_of_contents;
    // Step 4 needs at least one chapter in the table, so an empty or malformed table does not open
    // it.
    if (toc.is_array() && !toc.empty()) btn_generate_chapters->setEnabled(true);
    const Json& chapters = project.chapters_content;
    // Accepts chapters kept as an object or as an array. A single entry is enough to open step 5;
    // whether the book is complete is checked when compiling is requested.
    if ((chapters.is_object() || chapters.is_array()) && !chapters.empty()) {
        btn_compile->setEnabled(true);
    }
}
