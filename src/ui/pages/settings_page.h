#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <map>
#include <memory>

struct PageContext;
class BackgroundCall;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QVBoxLayout;
namespace model_list {
struct Result;
}

// The Settings tab: API key, service address, model, token budget, temperature, writing style,
// auto-save, streaming, parallel chapters, the book's settings and the window's language.
class SettingsPage : public QWidget {
    Q_OBJECT
  public:
    explicit SettingsPage(PageContext& context, QWidget* parent = nullptr);
    ~SettingsPage() override;

    // Ends the request for the model list, if one runs, and waits for it (closing the window).
    void cancel_model_list();
    // The service does not offer the configured model (or has shut it down): its chat models go
    // into the model box, one shutting down within 30 days marked with its date, and the model
    // the user then picks there is saved at once.
    void offer_models(const QStringList& models, const std::map<QString, QDate>& shutdown);
    // The keys came late from the credential store: the key field shows its host's key again
    // (unless a key was typed there meanwhile).
    void refresh_key_field();

  private:
    void _on_toggle_api_key_visibility(int state);
    void _on_save_settings();

    PageContext& context_;
    QLineEdit* api_key_input = nullptr;
    QCheckBox* checkbox_show_key = nullptr;
    QLineEdit* api_base_url_input = nullptr;
    // A key goes only where it was given (settings_service_key.cpp): the key field always shows
    // the key stored for the host in the address field, and a typed key is stored for the address
    // saved with it. api_key_entry_ is the credential-store entry whose key the field was filled
    // from.
    QLabel* api_key_label = nullptr;
    QString api_key_entry_;
    void _on_api_base_url_edited();
    // Fills the key field with the key of the host at base_url when the field belongs to another
    // host (what was typed for that one is dropped), and names the host beside the field.
    void _bind_key_field(const QString& base_url);
    void _show_key_owner(const QString& base_url);
    // Stores the key field's key (trimmed) for the address being saved; a service elsewhere that
    // has none is asked for first.
    void _store_service_key(const QString& base_url);
    // Checks the service address and the model name before anything is stored; false (after a
    // warning box) when one is refused.
    bool _check_service_fields(QString* base_url, QString* model);
    QComboBox* model_combo = nullptr;
    QSpinBox* tokens_spin = nullptr;
    QSpinBox* temp_spin = nullptr;
    QComboBox* style_combo = nullptr;
    QCheckBox* checkbox_auto_save = nullptr;
    // Replies come as a stream; the preview shows the chapter as it is written (`stream_replies`).
    QCheckBox* checkbox_stream_replies = nullptr;
    // Chapters step 4 writes at once (`parallel_chapters`).
    QSpinBox* parallel_spin = nullptr;
    // Tokens added for a model that spends hidden reasoning tokens (`reasoning_allowance`).
    QSpinBox* reasoning_spin = nullptr;
    // Fills the model box with the models the saved service lists, asked off the GUI thread.
    void _on_fetch_models();
    void _show_fetched_models(const QString& base_url, const model_list::Result& result);
    // Fills the box with `models`, keeping the model shown; a shut-down date within 30 days is
    // shown beside the name (the item's data keeps the name alone).
    void _fill_model_box(const QStringList& models, const std::map<QString, QDate>& shutdown);
    // The model named by the box: the name of the chosen item, or the text typed.
    QString _chosen_model() const;
    void _save_picked_model(int index);
    // The box was filled by a check that found the configured model unusable: a pick is saved.
    bool save_pick_ = false;
    QPushButton* btn_fetch_models = nullptr;
    // The request for the service's model list; it owns no project.
    std::unique_ptr<BackgroundCall> model_list_call;
    // The book's language and the cover in the PDF and DOCX (settings_book.cpp).
    void _create_book_settings(QVBoxLayout* layout);
    void _save_book_settings();
    QComboBox* book_language_combo = nullptr;
    QLineEdit* default_author_input = nullptr;
    QCheckBox* checkbox_cover_in_book = nullptr;
    QCheckBox* checkbox_chapters_on_right = nullptr;
    QCheckBox* checkbox_auto_continue = nullptr;
    QCheckBox* checkbox_chapter_context = nullptr;
    // The window's language, which applies from the next start (settings_interface.cpp).
    void _create_interface_settings(QVBoxLayout* layout);
    // Stores the choice; true when it differs from the language the window started in.
    bool _save_interface_settings();
    // The saved texts, with a word that a new window language waits for the next start.
    QString _with_restart_note(const QString& text, bool language_changed) const;
    QComboBox* interface_language_combo = nullptr;
    QString interface_language_at_start_;
};
