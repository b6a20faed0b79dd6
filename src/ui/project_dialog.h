#pragma once

#include <QDialog>
#include <QString>
#include <optional>

class ProjectManager;
class QListWidget;
class QListWidgetItem;
class UserDialogs;

// The project browser: lists the saved projects of the library, picks one to load and deletes
// others. Run it through UserDialogs::run_dialog; get_selected_project() then gives the pick.
class ProjectDialog : public QDialog {
    Q_OBJECT
  public:
    ProjectDialog(ProjectManager& library, UserDialogs& dialogs, QWidget* parent = nullptr);

    std::optional<QString> get_selected_project() const { return selected_project; }

    // A saved-at stamp as the list shows it ("07 Mar 2025, 14:05", English month names whatever
    // the locale, the time as written); a text that is no date and time comes back unchanged.
    static QString shown_date(const QString& saved_at);

    // The line an item shows under its title and date: the name the project was saved under,
    // or that it is an automatic save. Kept in the item under this role; the item's own text
    // stays "{title}\n📅 {date}".
    static constexpr int kNameLineRole = Qt::UserRole + 1;
    static QString name_line(const QString& name, bool automatic);

    QListWidget* project_list = nullptr;
    std::optional<QString> selected_project;

  private:
    void _setup_ui();
    void _load_projects();
    void _load_selected();
    void _on_double_click(QListWidgetItem* item);
    void _delete_selected();
    QListWidgetItem* _selected_item() const;

    ProjectManager& library_;
    UserDialogs& dialogs_;
};
