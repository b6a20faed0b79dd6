#include "ui/project_dialog.h"

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "modules/workspace/project_manager.h"
#include "platform/text_utils.h"
#include "platform/user_dialogs.h"
#include "ui/colours.h"
#include "ui/core_texts.h"
#include "ui/page_helpers.h"

namespace {

QString empty_library() { return ProjectDialog::tr("Tidak ada proyek tersimpan"); }

// The path of the saved-project file an item stands for; empty for the "no projects" item.
QString path_of(const QListWidgetItem* item) {
    // A null item also yields an empty path, so callers can cover both cases with one isEmpty()
    // test.
    return item ? item->data(Qt::UserRole).toString() : QString();
}

QPushButton* plain_button(const QString& text, const char* name) {
    auto* button = new QPushButton(text::ui_text(text));
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// Draws each item with its name line under the title and date (the item's text stays as it is).
class NamedItemDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const QString line = index.data(ProjectDialog::kNameLineRole).toString();
        if (!line.isEmpty()) option->text += QLatin1Char('\n') + line;
    }
};

}  // namespace

QString ProjectDialog::name_line(const QString& name, bool automatic) {
    if (automatic)
        return QCoreApplication::translate("ProjectDialog", "🔄 Simpanan otomatis (%1)").arg(name);
    return QCoreApplication::translate("ProjectDialog", "💾 %1").arg(name);
}

// Turns a stored timestamp into the list's short form: "2024-03-05T14:07:09.5" becomes "05 Mar
// 2024, 14:07". Text that does not fit the pattern, or fits it with impossible values, comes back
// unchanged, so an entry still shows whatever was saved.
QString ProjectDialog::shown_date(const QString& saved_at) {
    // ISO 8601 as this program writes it (with or without a fraction), also with a blank for the
    // "T", fewer time fields, or a zone suffix, which is not converted: the time shows as written.
    static const QRegularExpression iso(
        QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})"
                       "(?:[T ]([0-9]{2})(?::([0-9]{2})(?::([0-9]{2})(?:[.,][0-9]+)?)?)?"
                       "(?:Z|[+-][0-9]{2}(?::?[0-9]{2})?)?)?$"));
    const QRegularExpressionMatch m = iso.match(saved_at);
    if (!m.hasMatch()) return saved_at;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Groups that did not take part in the match are empty, and toInt() makes them 0: "2024-03-05"
    // alone is shown as "05 Mar 2024, 00:00".
    const int hour = m.captured(4).toInt();
    const int minute = m.captured(5).toInt();
    const int second = m.captured(6).toInt();
    // The pattern checks digits, not meaning, so "2024-02-30" or an hour of 24 gets this far.
    // Seconds are checked although they are not displayed. A valid date also guarantees that
    // month() - 1 is a usable index, 0 to 11, into the names below.
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59) return saved_at;
    // Fixed English names: the locale's month names would change the list with the desktop.
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return QStringLiteral("%1 %2 %3, %4:%5")
        .arg(two(date.day()), QLatin1String(months[date.month() - 1]),
             QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0')), two(hour),
             two(minute));
}

ProjectDialog::ProjectDialog(ProjectManager& library, UserDialogs& dialogs, QWidget* parent)
    : QDialog(parent), library_(library), dialogs_(dialogs) {
    setObjectName(QStringLiteral("project_dialog"));
    // The widgets must exist first, because _load_projects() writes straight into project_list.
    _setup_ui();
    _load_projects();
}

void ProjectDialog::_setup_ui() {
    setWindowTitle(tr("Proyek Tersimpan"));
    setMinimumSize(600, 400);
    auto* layout = new QVBoxLayout(this);

    pages::add_header(layout, tr("📂 Proyek Ebook Tersimpan"));
    auto* hint = new QLabel(tr("Pilih proyek yang ingin dimuat:"));
    hint->setStyleSheet(colours::themed(QStringLiteral("color: @grey; padding: 5px;")));
    layout->addWidget(hint);

    project_list = new QListWidget;
    project_list->setObjectName(QStringLiteral("project_list"));
    project_list->setSelectionMode(QAbstractItemView::SingleSelection);
    project_list->setItemDelegate(new NamedItemDelegate(project_list));
    project_list->setStyleSheet(colours::themed(
        QStringLiteral("QListWidget { padding: 5px; font-size: 12px; }\n"
                       "QListWidget::item { padding: 10px; border-bottom: 1px solid @cloud; }\n"
                       "QListWidget::item:hover { background-color: @cloud; }\n"
                       "QListWidget::item:selected { background-color: @blue; color: white; }")));
    connect(project_list, &QListWidget::itemDoubleClicked, this, &ProjectDialog::_on_double_click);
    layout->addWidget(project_list);

    auto* buttons = new QHBoxLayout;
    QPushButton* refresh = plain_button(tr("🔄 Refresh"), "btn_refresh");
    QPushButton* remove = plain_button(tr("🗑️ Hapus"), "btn_delete");
    QPushButton* cancel = plain_button(tr("❌ Batal"), "btn_cancel");
    QPushButton* load = pages::styled_button(
        tr("📂 Muat Proyek"), QStringLiteral("btn_load"),
        colours::themed(QStringLiteral(
            "QPushButton { background-color: @blue; color: white; font-weight: bold; "
            "padding: 10px 20px; border-radius: 5px; }\n"
            "QPushButton:hover { background-color: @blue_dark; }")));
    connect(refresh, &QPushButton::clicked, this, &ProjectDialog::_load_projects);
    connect(remove, &QPushButton::clicked, this, &ProjectDialog::_delete_selected);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(load, &QPushButton::clicked, this, &ProjectDialog::_load_selected);
    buttons->addWidget(refresh);
    buttons->addWidget(remove);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(load);
    layout->addLayout(buttons);
}

void ProjectDialog::_load_projects() {
    project_list->clear();
    const std::vector<ProjectManager::Entry> entries = library_.get_all_projects();
    if (entries.empty()) {
        // No data and no flags: the item can be neither selected nor picked.
        auto* item = new QListWidgetItem(empty_library());
        item->setFlags(Qt::NoItemFlags);
        project_list->addItem(item);
        return;
    }
    // Added in one go: one layout pass for the whole list, not one per item.
    project_list->setUpdatesEnabled(false);
    for (const auto& entry : entries) {
        auto* item =
            new QListWidgetItem(entry.title + QStringLiteral("\n📅 ") + shown_date(entry.saved_at));
        item->setData(Qt::UserRole, entry.path);
        item->setData(kNameLineRole, name_line(entry.name, entry.automatic));
        item->setToolTip(entry.path);
        project_list->addItem(item);
    }
    project_list->setUpdatesEnabled(true);
}

// Single selection mode allows at most one item here; null means nothing is selected, and both
// button handlers answer that with a warning.
QListWidgetItem* ProjectDialog::_selected_item() const {
    const QList<QListWidgetItem*> selected = project_list->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void ProjectDialog::_load_selected() {
    QListWidgetItem* item = _selected_item();
    if (!item) {
        dialogs_.warning(this, tr("Tidak Ada Pilihan"), tr("Pilih proyek yang ingin dimuat!"));
        return;
    }
    _on_double_click(item);
}

void ProjectDialog::_on_double_click(QListWidgetItem* item) {
    const QString path = path_of(item);
    // An item without a path, such as the "no projects" line, leaves the dialog open.
    if (path.isEmpty()) return;
    // Set before accept(), so code reacting to the dialog's acceptance already finds the chosen
    // path.
    selected_project = path;
    accept();
}

void ProjectDialog::_delete_selected() {
    QListWidgetItem* item = _selected_item();
    if (!item) {
        dialogs_.warning(this, tr("Tidak Ada Pilihan"), tr("Pilih proyek yang ingin dihapus!"));
        return;
    }
    const QString path = path_of(item);
    if (path.isEmpty()) return;
    const bool yes =
        dialogs_.question(this, tr("Konfirmasi Hapus"),
                          tr("Hapus proyek ini?\n\nFile: %1\n\nTindakan ini tidak bisa dibatalkan!")
                              .arg(QFileInfo(path).fileName()));
    if (!yes) return;
    const ProjectManager::Result result = library_.delete_project(path);
    if (!result.success) {
        dialogs_.critical(this, tr("Error"),
                          tr("Gagal menghapus proyek:\n%1").arg(core_texts::shown(result.message)));
        return;
    }
    dialogs_.information(this, tr("Sukses"), tr("Proyek berhasil dihapus!"));
    _load_projects();
}
