// Prices of models outside the fixed price table, entered on the API monitor tab: under the status
// check for the configured model and in the estimator for a typed one; the estimate then uses it.
#include "modules/checks/model_prices.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>

#include "app/services.h"
#include "support/app_fixture.h"
#include "support/log_capture.h"
#include "ui/main_window.h"
#include "ui/price_entry.h"

void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

QString q(const char* utf8) { return QString::fromUtf8(utf8); }

struct PriceRow {
    PriceRow(AppFixture& app, const char* prefix)
        : row(app.find<QDoubleSpinBox>(q("%1_price_input").arg(q(prefix)))->parentWidget()),
          label(app.find<QLabel>(q("%1_price_label").arg(q(prefix)))),
          input(app.find<QDoubleSpinBox>(q("%1_price_input").arg(q(prefix)))),
          output(app.find<QDoubleSpinBox>(q("%1_price_output").arg(q(prefix)))),
          save(app.find<QPushButton>(q("btn_save_%1_price").arg(q(prefix)))) {}
    bool shown() const { return !row->isHidden(); }
    QWidget* row;
    QLabel* label;
    QDoubleSpinBox* input;
    QDoubleSpinBox* output;
    QPushButton* save;
};

TEST(ModelPrices, APriceEnteredForATypedModelShowsInTheEstimate) {
    AppFixture app;
    app.start();
    PriceRow cost(app, "cost");
    PriceRow status(app, "status");
    auto* model = app.find<QComboBox>(q("cost_model_combo"));
    auto* result = app.find<QTextEdit>(q("cost_result_text"));
    // The table's models need no row.
    EXPECT_FALSE(cost.shown());
    EXPECT_FALSE(status.shown());

    model->setCurrentText(q("nova-chat-1"));
    ASSERT_TRUE(cost.shown());
    EXPECT_EQ(cost.label->text(),
              q("💲 Harga nova-chat-1 tidak ada di tabel harga. Isi harga per 1M token (USD) agar "
                "biayanya bisa diestimasi:"));
    app.find<QPushButton>(q("btn_calculate_cost"))->click();
    EXPECT_TRUE(result->toPlainText().contains(q("harga tidak diketahui")));

    cost.input->setValue(0.2);
    cost.output->setValue(0.8);
    LogLines log;
    cost.save->click();  // stores the price and estimates again with it
    EXPECT_EQ(log.lines(),
              (QStringList{q("INFO Price saved for nova-chat-1: $0.2 (input) / $0.8 (output) per "
                             "1M tokens"),
                           q("INFO Cost estimated: 10 chapters, nova-chat-1, ~$0.017")}));
    const QString shown = result->toPlainText();
    for (const char* part : {"nova-chat-1", "25,000 tokens", "$0.001", "$0.016", "$0.017", "Rp 267",
                             "Harga per 1M token diisi sendiri: $0.2 (input) / $0.8 "
                             "(output)"}) {
        EXPECT_TRUE(shown.contains(q(part))) << part << "\n" << shown.toStdString();
    }
    EXPECT_FALSE(shown.contains(q("tidak diketahui")));
    EXPECT_EQ(cost.label->text(), q("💲 Harga nova-chat-1 per 1M token (USD), diisi sendiri:"));

    // A model of the table again: no row, the table's price.
    model->setCurrentText(q("gpt-4o"));
    EXPECT_FALSE(cost.shown());
    // Back to the typed one: its price fills the row.
    model->setCurrentText(q("nova-chat-1"));
    EXPECT_EQ(cost.input->value(), 0.2);
    EXPECT_EQ(cost.output->value(), 0.8);
}

TEST(ModelPrices, TheStatusTabAsksThePriceOfTheConfiguredModel) {
    AppFixture app;
    app.start(AppFixture::test_key, {{"model", "reasoner-x"}});
    PriceRow status(app, "status");
    ASSERT_TRUE(status.shown());
    EXPECT_TRUE(status.label->text().startsWith(q("💲 Harga reasoner-x tidak ada di tabel harga.")));

    status.input->setValue(1.25);
    status.output->setValue(10);
    status.save->click();
    const auto price = model_prices::entered(app.services->app_settings, q("reasoner-x"));
    ASSERT_TRUE(price);
    EXPECT_EQ(price->input, 1.25);
    EXPECT_EQ(price->output, 10.0);
    EXPECT_EQ(status.label->text(), q("💲 Harga reasoner-x per 1M token (USD), diisi sendiri:"));

    // The estimator prices the model with it: 5,000 input and 20,000 output tokens.
    app.find<QComboBox>(q("cost_model_combo"))->setCurrentText(q("reasoner-x"));
    app.find<QPushButton>(q("btn_calculate_cost"))->click();
    const QString shown = app.find<QTextEdit>(q("cost_result_text"))->toPlainText();
    EXPECT_TRUE(shown.contains(q("Rp 3,238"))) << shown.toStdString();  // from $0.20625

    // The configured model changed to one of the table: the row goes when the tab is shown.
    app.services->app_settings.set(q("model"), "gpt-4o-mini");
    app.window->tabs->setCurrentIndex(3);
    EXPECT_FALSE(status.shown());
}

}  // namespace
