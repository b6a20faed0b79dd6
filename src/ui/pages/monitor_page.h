#pragma once

#include <QWidget>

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

  private:
    void _on_check_api_status();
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
    PriceEntry* status_price_entry = nullptr;
    PriceEntry* cost_price_entry = nullptr;
};
