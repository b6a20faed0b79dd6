#pragma once

#include <QObject>

struct PageContext;
class EbookProject;

// The File menu's project actions (part of the frame): New Project, Save Project and Load Project.
// What the pages show of the project follows through the signals, which the frame connects.
class ProjectMenu : public QObject {
    Q_OBJECT
  public:
    explicit ProjectMenu(PageContext& context, QObject* parent = nullptr);

    void _on_new_project();
    void _on_save_project();
    void _on_load_project();

  signals:
    // New Project: nothing of the closed book stays on screen...
    void project_closed();
    // ...and the new, empty project is open.
    void project_created();
    // A loaded project, to be shown in the wizard and the preview.
    void project_loaded(const EbookProject& project);

  private:
    PageContext& context_;
};
