#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include "platform/json_io.h"

struct PageContext;
class EbookProject;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTextEdit;

// The Wizard tab: the five steps from an idea to a compiled book. Each step starts a task of the
// worker; the frame hands the task's completion back to the handler of its step.
class WizardPage : public QWidget {
    Q_OBJECT
  public:
    explicit WizardPage(PageContext& context, QWidget* parent = nullptr);

    // The rich text that shows a project's niche analysis (wizard, and after loading a project).
    static QString _niche_summary(const Json& metadata);

    // One handler per successful completion message of the worker (ui/worker_tasks.h).
    void _on_titles_received(const QStringList& titles);
    void _on_titles_generated();
    void _on_niche_analyzed();
    void _on_toc_generated();
    void _on_chapters_generated();
    void _on_ebook_compiled(const QString& path);
    // After a failure or a stop: every step can be taken again.
    void _enable_all_buttons();

    // File › New Project: nothing of the closed book stays in the steps.
    void clear_book();
    // The author and the subtitle as typed, into the current project when it is free (an edit
    // made while a task holds the project is stored once the task has ended).
    void _store_book_data();
    // A loaded project in the steps; nothing of the previous book stays on screen, and the steps
    // reached before stay reachable.
    void show_project(const EbookProject& project);

  signals:
    // Step 1 started a new book: the preview shows it (no chapters yet), nothing of the one before.
    void new_book_started();
    // Step 4 wrote the chapters.
    void chapters_written();

  private:
    void _on_generate_titles();
    void _on_select_title();
    void _on_generate_toc();
    void _on_generate_chapters();
    void _on_compile_ebook();
    void _fill_toc_list();

    PageContext& context_;
    QLineEdit* idea_input = nullptr;
    QSpinBox* num_titles_spin = nullptr;
    QPushButton* btn_generate_titles = nullptr;
    QListWidget* titles_list = nullptr;
    QPushButton* btn_select_title = nullptr;
    QTextEdit* niche_result = nullptr;
    // The book's author (new books start with "Nama penulis default") and subtitle.
    QLineEdit* author_input = nullptr;
    QLineEdit* subtitle_input = nullptr;
    QSpinBox* num_chapters_spin = nullptr;
    QPushButton* btn_generate_toc = nullptr;
    QListWidget* toc_list = nullptr;
    QCheckBox* checkbox_add_tables = nullptr;
    QCheckBox* checkbox_add_quotes = nullptr;
    QPushButton* btn_generate_chapters = nullptr;
    QComboBox* format_combo = nullptr;
    QPushButton* btn_compile = nullptr;
};
