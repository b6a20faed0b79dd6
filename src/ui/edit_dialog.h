#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QTextEdit;
class UserDialogs;

// Rewrites one chapter's text by hand. Changes no project data and writes no file: it holds the
// starting text and the text the user accepted with Simpan.
class EditDialog : public QDialog {
    Q_OBJECT
  public:
    EditDialog(qint64 chapter_number, const QString& chapter_title, const QString& content,
               UserDialogs& dialogs, QWidget* parent = nullptr);
    // The same for a text of the book that is no chapter (its introduction, its conclusion),
    // named by `name`; Simpan with the text emptied takes it out of the book, after a question.
    EditDialog(const QString& name, const QString& content, UserDialogs& dialogs,
               QWidget* parent = nullptr);

    // The text accepted by Simpan; read it only after the dialog was accepted.
    QString get_edited_content() const { return edited_content; }

    const qint64 chapter_number;
    const QString chapter_title;
    const QString original_content;
    QString edited_content;
    QTextEdit* text_edit = nullptr;
    QLabel* char_count_label = nullptr;

    // Batal, Escape and the close button end here: a changed text is only dropped after a Yes.
    void reject() override;

  private:
    EditDialog(qint64 chapter_number, const QString& chapter_title, const QString& content,
               const QString& heading, UserDialogs& dialogs, QWidget* parent);
    void _update_counter();
    void _on_reset();
    void _on_save();
    // The editor's text exactly as held: no-break spaces, line separators and tabs unchanged.
    QString _editor_text() const;

    UserDialogs& dialogs_;
    const QString heading_;  // "Bab {n}", or the text's name
    bool removable_ = false;
};
