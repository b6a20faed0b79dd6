#pragma once

#include "platform/user_dialogs.h"

// The application's dialogs: Qt message boxes, input and file dialogs, and the desktop's file
// browser for folders.
class QtUserDialogs : public UserDialogs {
  public:
    void information(QObject* parent, const QString& title, const QString& text) override;
    void warning(QObject* parent, const QString& title, const QString& text) override;
    void critical(QObject* parent, const QString& title, const QString& text) override;
    void about(QObject* parent, const QString& title, const QString& text) override;
    bool question(QObject* parent, const QString& title, const QString& text) override;
    std::optional<QString> get_text(QObject* parent, const QString& title, const QString& label,
                                    const QString& text) override;
    std::optional<QString> get_secret(QObject* parent, const QString& title,
                                      const QString& label) override;
    std::optional<QString> get_item(QObject* parent, const QString& title, const QString& label,
                                    const QStringList& items, int current) override;
    std::optional<int> choose_version(QObject* parent, const QString& title, const QString& label,
                                      const QStringList& rows, int current) override;
    QString save_file_name(QObject* parent, const QString& caption, const QString& suggested,
                           const QString& filter) override;
    QString open_file_name(QObject* parent, const QString& caption, const QString& dir,
                           const QString& filter) override;
    void open_folder(const QString& path) override;
    bool run_dialog(QObject* dialog) override;
};
