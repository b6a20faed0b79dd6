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
        std::optional<Json> data;  // the loaded document, when loading
    };

    Result save_project(const EbookProject& project, const std::optional<QString>& project_name = std::nullopt,
                        bool create_backup = true);
    Result load_project(const QString& file_path);
    // Listing entries, newest first by saved-at text.
    std::vector<Json> list_projects() const;
    Result delete_project(const QString& file_path);
    bool auto_save_project(const EbookProject& project);
};
