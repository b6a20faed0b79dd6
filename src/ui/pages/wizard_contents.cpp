// Shaping the table of contents beside the step-3 list: add, rename, remove and move chapters,
// before and after step 4, never while a task owns the project.
#include <QHBoxLayout>
#include <QKeySequence>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "app/services.h"
#include "modules/generation/project_sections.h"
#include "platform/logging.h"
#include "platform/text_utils.h"
#include "platform/user_dialogs.h"
#include "ui/page_context.h"
#include "ui/pages/wizard_page.h"
#include "ui/task_runner.h"

namespace pc = project_contents;

// Lays the chapter buttons out in one row below step 3 and wires each to its handler. `toc_list`
// must already exist, because the double-click and the F2 key are attached to it here.
void WizardPage::_create_contents_buttons(QVBoxLayout* step3) {
    auto* row = new QHBoxLayout;
    // Captures `row` by reference, which is fine because the lambda is called only while this
    // function runs. It returns the button so that the caller can connect it in the same
    // expression.
    const auto add_button = [&](const QString& text, const char* name, const QString& tip) {
        auto* button = new QPushButton(text::ui_text(text));
        button->setObjectName(QString::fromLatin1(name));
        button->setToolTip(tip);
        row->addWidget(button);
        return button;
    };
    connect(add_button(tr("➕ Tambah Bab"), "btn_add_chapter",
                       tr("Tambahkan bab baru sesudah bab yang dipilih (atau di akhir).")),
            &QPushButton::clicked, this, &WizardPage::_on_add_chapter);
    connect(add_button(tr("✏️ Ubah Judul"), "btn_rename_chapter",
                       tr("Ubah judul bab yang dipilih (juga klik ganda atau F2).")),
            &QPushButton::clicked, this, &WizardPage::_on_rename_chapter);
    connect(
        add_button(tr("🗑️ Hapus Bab"), "btn_remove_chapter", tr("Hapus bab yang dipilih.")),
        &QPushButton::clicked, this, &WizardPage::_on_remove_chapter);
    // Both arrows share one handler, and the sign carries the direction: -1 towards the first
    // chapter, 1 towards the last.
    connect(
        add_button(tr("⬆️"), "btn_move_chapter_up", tr("Pindahkan bab yang dipilih ke atas.")),
        &QPushButton::clicked, this, [this] { _on_move_chapter(-1); });
    connect(add_button(tr("⬇️"), "btn_move_chapter_down",
                       tr("Pindahkan bab yang dipilih ke bawah.")),
            &QPushButton::clicked, this, [this] { _on_move_chapter(1); });
    row->addStretch();
    // The buttons get their parent widget when the row joins `step3`; until then the row has no
    // widget to hand them to.
    step3->addLayout(row);
    connect(toc_list, &QListWidget::itemDoubleClicked, this, &WizardPage::_on_rename_chapter);
    auto* rename_key = new QShortcut(QKeySequence(Qt::Key_F2), toc_list);
    // F2 works only while the list itself has the keyboard focus, so it does nothing while the
    // user types in one of the input fields.
    rename_key->setContext(Qt::WidgetShortcut);
    connect(rename_key, &QShortcut::activated, this, &WizardPage::_on_rename_chapter);
}

// The gate the chapter handlers pass first. An empty result means stop, and the user has been told
// why. Otherwise the value is a row inside the table, or -1 when no usable row is selected, which
// can only come back when `needs_row` is false. A result also means that `current_project` is set,
// so the handlers dereference it without a check.
std::optional<int> WizardPage::_contents_row(bool needs_row) {
    // The sharing rule: the table is not changed under a running task.
    if (context_.tasks.warn_if_running()) return std::nullopt;
    const auto project = context_.services.ebook_generator.current_project;
    if (!project) {
        context_.dialogs.warning(context_.window, tr("Tidak Ada Proyek"),
                                 tr("Tidak ada proyek aktif!"));
        return std::nullopt;
    }
    const int row = toc_list->currentRow();
    // A table that is not an array counts as empty, so a call that needs a row ends in the warning
    // instead of indexing into it.
    const int count = project->table_of_contents.is_array()
                          ? static_cast<int>(project->table_of_contents.size())
                          : 0;
    if (needs_row && (row < 0 || row >= count)) {
        context_.dialogs.warning(context_.window, tr("Tidak Ada Bab"),
                                 tr("Pilih bab di daftar isi terlebih dahulu!"));
        return std::nullopt;
    }
    // The row comes from the list but must fit the table: with 3 chapters, row 2 is returned as it
    // is and row 4 becomes -1. With no selection it is -1 already.
    return row < count ? row : -1;
}

// The shared ending of add, rename, remove and move. A result that changed nothing returns at
// once: no refill, no save and no signal.
void WizardPage::_contents_changed(const pc::Result& change, const QString& what) {
    if (!change.changed) return;
    const auto project = context_.services.ebook_generator.current_project;
    _fill_toc_list();
    // Must follow the refill, since clearing the list drops its current row. Selecting the changed
    // chapter again lets the user press an arrow several times in a row on the same chapter.
    if (change.position >= 0) toc_list->setCurrentRow(change.position);
    // A table to write: step 4 can be started.
    if (project && project->table_of_contents.is_array() && !project->table_of_contents.empty())
        btn_generate_chapters->setEnabled(true);
    logging::info(QStringLiteral("Table of contents changed: %1").arg(what));
    // A failed write does not undo the change. The user is warned, and the auto-save and the
    // signal below still run because the table in memory is already the new one.
    if (!change.save_error.isEmpty()) {
        context_.dialogs.warning(
            context_.window, tr("File Tidak Tersimpan"),
            tr("Daftar isi berubah di memori, tetapi file kerja tidak bisa ditulis:\n%1\n\n"
               "Simpan proyek lewat File › Save Project agar perubahan tidak hilang.")
                .arg(change.save_error));
    }
    context_.auto_save_current_project();
    emit contents_changed();
}

// No row is required here. A selected row is passed on as the place to insert after, while -1
// becomes an empty optional, which asks for the end of the table. A cancelled dialog or a title of
// blanks changes nothing.
void WizardPage::_on_add_chapter() {
    const auto row = _contents_row(false);
    if (!row) return;
    const auto title =
        context_.dialogs.get_text(context_.window, tr("Tambah Bab"), tr("Judul bab baru:"), {});
    if (!title || title->trimmed().isEmpty()) return;
    auto& project = *context_.services.ebook_generator.current_project;
    _contents_changed(pc::add(project, *row >= 0 ? std::optional<int>(*row) : std::nullopt, *title),
                      QStringLiteral("chapter added"));
}

void WizardPage::_on_rename_chapter() {
    const auto row = _contents_row(true);
    if (!row) return;
    auto& project = *context_.services.ebook_generator.current_project;
    const Json& entry = project.table_of_contents[static_cast<size_t>(*row)];
    // The prompt counts from 1 and the table from 0, so row 2 asks for "Judul Bab 3". The current
    // title is prefilled for editing.
    const auto title = context_.dialogs.get_text(context_.window, tr("Ubah Judul"),
                                                 tr("Judul Bab %1:").arg(*row + 1),
                                                 project_sections::chapter_title(entry));
    if (!title || title->trimmed().isEmpty()) return;
    _contents_changed(pc::rename(project, *row, *title), QStringLiteral("chapter renamed"));
}

void WizardPage::_on_remove_chapter() {
    const auto row = _contents_row(true);
    if (!row) return;
    auto& project = *context_.services.ebook_generator.current_project;
    // Only a chapter with text asks first, because its text goes with it; an unwritten one is
    // removed at once.
    if (pc::has_text(project, *row)) {
        const Json& entry = project.table_of_contents[static_cast<size_t>(*row)];
        // The number is filled in before the title, so a "%1" inside a title is shown as typed and
        // not taken for a placeholder.
        const bool go_on = context_.dialogs.question(
            context_.window, tr("Hapus Bab"),
            tr("Hapus Bab %1: %2?\n\nBab ini sudah berisi teks; teks dan versi sebelumnya ikut "
               "terhapus.\n\nLanjutkan?")
                .arg(*row + 1)
                .arg(project_sections::chapter_title(entry)));
        if (!go_on) return;
    }
    _contents_changed(pc::remove(project, *row), QStringLiteral("chapter removed"));
}

void WizardPage::_on_move_chapter(int offset) {
    const auto row = _contents_row(true);
    if (!row) return;
    auto& project = *context_.services.ebook_generator.current_project;
    // The neighbour's existence is not checked here. If `pc::move` reports no change,
    // `_contents_changed` leaves the list and the files alone.
    _contents_changed(pc::move(project, *row, offset), QStringLiteral("chapter moved"));
}
