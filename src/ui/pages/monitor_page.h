#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <map>

#include "platform/json_io.h"

struct PageContext;
class PriceEntry;
class QComboBox;
class QLabel;
class QSpinBox;
class QTextEdit;

// The API Monitor tab: live status of the stored key, the cost estimator, what the last run of
// step 4 left, tips and prices.
class MonitorPage : public QWidget {
    Q_OBJECT
  public:
    explicit MonitorPage(PageContext& context, QWidget* parent = nullptr);

    // What the last run of step 4 left: chapters written and the book's words.
    void _show_last_run();
    // Prices of models outside the fixed table (monitor_prices.cpp): one row under the status
    // check for the configured model, one in the estimator for the model typed there. The
    // configured model may have changed on the Settings tab: the frame calls this when the tab is
    // shown.
    void _refresh_price_entries();
    // "💸 Biaya buku ini:": what the current book's requests spent, tokens in and out and the
    // cost at each model's price (tokens alone without one), beside the estimate
    // (monitor_cost.cpp). Not while a task owns the project; the frame calls it when the tab is
    // shown and after step 4.
    void _show_book_cost();

  signals:
    // The status check found the configured model unusable: the service's chat models.
    void models_offered(const QStringList& models, const std::map<QString, QDate>& shutdown);

  private:
    void _on_check_api_status();
    void _show_api_status(const Json& record);
    void _on_calculate_cost();
    void _on_save_price(const PriceEntry& entry);

    PageContext& context_;
    QLabel* api_status_label = nullptr;
    QTextEdit* api_details_text = nullptr;
    QSpinBox* cost_chapters_spin = nullptr;
    QSpinBox* cost_tokens_spin = nullptr;
    QComboBox* cost_model_combo = nullptr;
    QTextEdit* cost_result_text = nullptr;
    QLabel* last_run_label = nullptr;
    QLabel* book_cost_label = nullptr;
    // What the last run of step 4 spent.
    QLabel* last_run_cost_label = nullptr;
    PriceEntry* status_price_entry = nullptr;
    PriceEntry* cost_price_entry = nullptr;
};
