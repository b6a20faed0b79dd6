// Prices the user enters on the API monitor tab for models the fixed price table does not know.
#include <QComboBox>

#include "app/services.h"
#include "modules/checks/model_prices.h"
#include "platform/logging.h"
#include "ui/page_context.h"
#include "ui/pages/monitor_page.h"
#include "ui/price_entry.h"

void MonitorPage::_refresh_price_entries() {
    const Settings& settings = context_.services.app_settings;
    const QString configured = settings.value(setting::model);
    status_price_entry->show_for(configured, model_prices::entered(settings, configured));
    const QString typed = cost_model_combo->currentText();
    cost_price_entry->show_for(typed, model_prices::entered(settings, typed));
}

void MonitorPage::_on_save_price(const PriceEntry& entry) {
    const QString model = entry.model();
    const cost::Price price = entry.price();
    // The boxes hold only usable amounts; a refusal here would be a model name gone empty.
    if (!model_prices::store(context_.services.app_settings, model, price)) return;
    logging::info(QStringLiteral("Price saved for %1: $%2 (input) / $%3 (output) per 1M tokens")
                      .arg(model, cost::dollar_text(price.input), cost::dollar_text(price.output)));
    _refresh_price_entries();
    // The estimate of that model shows the new price at once.
    if (cost_model_combo->currentText() == model) _on_calculate_cost();
}
