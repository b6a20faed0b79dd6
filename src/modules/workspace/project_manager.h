#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "platform/json_io.h"

class EbookProject;

// The project library: saved-project files in projects/.
class ProjectManager {
  public:
    ProjectManager();

    const QString projects_dir = QStringLiteral("projects");

    struct Result {
        bool success = false;
        QString message;
        std::optional<Json> data;     // the loaded document, when loading
        std::optional<QString> path;  // the saved-project file, when saving succeeded
    };

    // One listing entry: the file's path (projects/My_Book.json), its title, its saved-at text,
    // the name it was saved under (the file's stem, My_Book), and whether it is the automatic save
    // of a book that was never given a name (named after its working folder, ebook_{stamp}).
    struct Entry {
        QString path;
        QString title;
        QString saved_at;
        QString name;
        bool automatic = false;
    };
    // Whether a saved-project file of this name (without ".json") is an automatic save.
    static bool is_automatic_save_name(const QString& stem);

    Result save_project(const EbookProject& project,
                        const std::optional<QString>& project_name = std::nullopt,
                        bool create_backup = true);
    // The saved-project file a save with this name writes (the project's own name when the name is
    // absent or empty), such as projects/My_Book.json.
    QString file_path_for(const EbookProject& project,
                          const std::optional<QString>& project_name = std::nullopt) const;
    Result load_project(const QString& file_path);
    // Listing entries, newest first by saved-at text.
    std::vector<Entry> get_all_projects() const;
    // The same listing as JSON triples [path, title, saved_at].
    std::vector<Json> list_projects() const;
    Result delete_project(const QString& file_path);
    // Saves into the project's own library file when it has one (the file it was loaded from or
    // last saved to), otherwise under its own name; reports nothing.
    bool auto_save_project(const EbookProject& project);

  private:
    Result save_to(const EbookProject& project, const QString& target, bool create_backup);
};
