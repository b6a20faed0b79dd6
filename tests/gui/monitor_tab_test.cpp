/*
 * Drives the API monitor tab through its widgets and compares what they show with exact expected
 * texts, numbers and log lines. The cost tests set the inputs, click and read the table back out
 * of the rich text result. The status tests queue answers on the fake service before the click,
 * wait for the check to finish, then read the label and the details. Where the error text is
 * needed, they ask the validator directly for a second record and build the expected details from
 * it, so enough answers must be queued for both calls.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextTable>

#include "app/services.h"
#include "platform/logging.h"
#include "platform/text_utils.h"
#include "support/app_fixture.h"
#include "support/capture_output.h"
#include "support/log_capture.h"
#include "ui/main_window.h"

namespace {

using Kind = UserDialogs::Kind;

// Searches depth first: the frame itself, then each child with everything nested in it. A
// QTextTable is itself a QTextFrame, so the cast on the frame finds a table at any level. Returns
// null when there is none, which the caller has to check before use.
QTextTable* first_table(QTextFrame* frame) {
    if (auto* table = qobject_cast<QTextTable*>(frame)) return table;
    for (QTextFrame* child : frame->childFrames()) {
        if (auto* table = first_table(child)) return table;
    }
    return nullptr;
}

// Selects from the first to the last position of the cell and returns that selection. KeepAnchor
// matters: without it the cursor would only move and the selection would be empty. Row and column
// must exist in the table.
QString cell_text(QTextTable* table, int row, int column) {
    const QTextTableCell cell = table->cellAt(row, column);
    QTextCursor cursor = cell.firstCursorPosition();
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

// Pins the state right after start-up, before any button is clicked: titles, default values,
// limits and fixed texts. A change of wording or of a default in the tab has to be made here as
// well.
TEST(MonitorTab, WidgetsTipsAndPriceNote) {
    AppFixture app;
    app.start();
    QWidget* page = app.window->tabs->widget(3);
    EXPECT_EQ(app.window->tabs->tabText(3), QStringLiteral("💰 API Monitor"));

    QStringList groups;
    // The lists are compared in order, so moving a group or a button within the page can fail this
    // test even if all of them are still there.
    for (auto* box : page->findChildren<QGroupBox*>()) groups << box->title();
    EXPECT_EQ(groups, (QStringList{"📊 Status API Key", "💵 Cost Estimator", "💡 Tips Hemat Biaya",
                                   "💲 Referensi Harga (Per 1M Tokens)"}));
    QStringList buttons;
    // Those shown: the price rows of models outside the table are hidden for these.
    for (auto* button : page->findChildren<QPushButton*>())
        if (button->isVisibleTo(page)) buttons << button->text();
    EXPECT_EQ(buttons, (QStringList{"🔄 Check API Status", "🧮 Hitung Estimasi Biaya"}));

    auto* status = app.find<QLabel>("api_status_label");
    auto* details = app.find<QTextEdit>("api_details_text");
    auto* result = app.find<QTextEdit>("cost_result_text");
    auto* chapters = app.find<QSpinBox>("cost_chapters_spin");
    auto* tokens = app.find<QSpinBox>("cost_tokens_spin");
    auto* model = app.find<QComboBox>("cost_model_combo");
    // Stops the test here if a widget is missing, since the lines below dereference these
    // pointers.
    ASSERT_TRUE(status && details && result && chapters && tokens && model);
    EXPECT_EQ(status->text(), QStringLiteral("Status: <i>Belum dicek</i>"));
    EXPECT_EQ(status->textFormat(), Qt::RichText);
    EXPECT_TRUE(details->isReadOnly());
    EXPECT_TRUE(details->toPlainText().isEmpty());
    EXPECT_EQ(details->placeholderText(),
              QStringLiteral("Detail status API akan muncul di sini..."));
    EXPECT_EQ(result->placeholderText(),
              QStringLiteral("Hasil estimasi biaya akan muncul di sini..."));
    // Minimum, maximum and starting value are compared as one tuple; the next check adds the step
    // before the starting value.
    EXPECT_EQ(std::make_tuple(chapters->minimum(), chapters->maximum(), chapters->value()),
              std::make_tuple(5, 30, 10));
    EXPECT_EQ(std::make_tuple(tokens->minimum(), tokens->maximum(), tokens->singleStep(),
                              tokens->value()),
              std::make_tuple(500, 4000, 100, 2000));
    EXPECT_EQ(model->count(), 4);
    EXPECT_EQ(model->currentText(), QStringLiteral("gpt-4o-mini"));

    auto* tips = app.find<QLabel>("tips_label");
    auto* prices = app.find<QLabel>("price_label");
    ASSERT_TRUE(tips && prices);
    EXPECT_EQ(tips->textFormat(), Qt::PlainText);
    EXPECT_EQ(tips->text(),
              QStringLiteral("• Gunakan gpt-4o-mini untuk hemat biaya (~90% lebih murah)\n"
                             "• Kurangi max tokens jika tidak perlu konten panjang\n"
                             "• Test dengan 1-2 bab dulu sebelum generate full ebook\n"
                             "• Edit manual lebih murah daripada regenerate berkali-kali\n"
                             "• Set temperature lebih rendah (0.5-0.7) untuk hasil konsisten"));
    // The price label holds HTML. Passing it through a document compares the text a reader sees,
    // so the markup can change without breaking the test as long as the words and line breaks
    // stay.
    QTextDocument note;
    note.setHtml(prices->text());
    EXPECT_EQ(note.toPlainText(),
              QStringLiteral("gpt-4o-mini (Recommended): $0.15 (input) / $0.60 (output)\n"
                             "gpt-4o: $2.50 (input) / $10.00 (output)\n"
                             "gpt-4-turbo: $10.00 (input) / $30.00 (output)\n"
                             "gpt-3.5-turbo: $0.50 (input) / $1.50 (output)\n"
                             "\n"
                             "Cek harga terbaru di https://openai.com/api/pricing/"));
}

// Runs the estimator for each model of the table and checks the rendered cells, the highlighted
// totals and the log line.
TEST(MonitorTab, CostEstimateRendering) {
    struct Case {
        int chapters;
        int tokens;
        const char* model;
        // The second column from top to bottom, in the order of the labels list below, without the
        // rule row.
        QStringList values;
        const char* log;
    };
    // The expected values follow from 500 input tokens per chapter plus chapters times the token
    // setting as output. For 30 chapters at 4000 with gpt-4-turbo: 15,000 input and 120,000 output
    // tokens, 135,000 together; at $10 and $30 per 1M that is $0.15 + $3.60 = $3.75, and at 15,700
    // rupiah to the dollar Rp 58,875. Totals come from the unrounded parts: for gpt-4o-mini
    // $0.00075 + $0.012 = $0.01275, shown as $0.0128.
    const Case cases[] = {
        {10,
         2000,
         "gpt-4o-mini",
         {"gpt-4o-mini", "10 bab", "25,000 tokens", "$0.0008", "$0.012", "$0.0128", "Rp 200"},
         "INFO Cost estimated: 10 chapters, gpt-4o-mini, ~$0.0128"},
        {30,
         4000,
         "gpt-4-turbo",
         {"gpt-4-turbo", "30 bab", "135,000 tokens", "$0.15", "$3.6", "$3.75", "Rp 58,875"},
         "INFO Cost estimated: 30 chapters, gpt-4-turbo, ~$3.75"},
        {5,
         500,
         "gpt-3.5-turbo",
         {"gpt-3.5-turbo", "5 bab", "5,000 tokens", "$0.0013", "$0.0037", "$0.005", "Rp 78"},
         "INFO Cost estimated: 5 chapters, gpt-3.5-turbo, ~$0.005"},
        {20,
         3000,
         "gpt-4o",
         {"gpt-4o", "20 bab", "70,000 tokens", "$0.025", "$0.6", "$0.625", "Rp 9,812"},
         "INFO Cost estimated: 20 chapters, gpt-4o, ~$0.625"},
    };
    AppFixture app;
    app.start();
    auto* result = app.find<QTextEdit>("cost_result_text");
    auto* button = app.find<QPushButton>("btn_calculate_cost");
    ASSERT_TRUE(result && button);
    const QStringList labels = {"Model:",       "Jumlah Bab:",  "Total Tokens:", "Input Cost:",
                                "Output Cost:", "TOTAL (USD):", "TOTAL (IDR):"};
    // The same window serves all cases, so each click must replace the previous result. If it were
    // appended, first_table would still find the old table and the values would not match.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        app.find<QSpinBox>("cost_chapters_spin")->setValue(c.chapters);
        app.find<QSpinBox>("cost_tokens_spin")->setValue(c.tokens);
        app.find<QComboBox>("cost_model_combo")->setCurrentText(QString::fromUtf8(c.model));
        // Created anew for each case and only after the inputs are set, so that the expected list
        // holds just the one line of the click.
        LogLines log;
        button->click();
        EXPECT_EQ(log.lines(), QStringList{QString::fromUtf8(c.log)});

        QTextTable* table = first_table(result->document()->rootFrame());
        ASSERT_NE(table, nullptr);
        // The fixed row numbers below depend on this count: seven labelled rows and the rule at
        // row 3.
        ASSERT_EQ(table->rows(), 8);
        QStringList shown_labels, values;
        for (int row = 0; row < table->rows(); ++row) {
            if (row == 3) continue;  // the rule across both cells
            shown_labels << cell_text(table, row, 0);
            values << cell_text(table, row, 1);
        }
        EXPECT_EQ(shown_labels, labels);
        EXPECT_EQ(values, c.values);
        for (int column = 0; column < 2; ++column) {
            // Rows 6 and 7 are the dollar and rupiah totals; the skipped rule row shifts them one
            // past their index in the labels list. Both cells of a row must carry the colour.
            EXPECT_EQ(table->cellAt(6, column).format().background().color(), QColor("#3498db"));
            EXPECT_EQ(table->cellAt(7, column).format().background().color(), QColor("#27ae60"));
        }
        EXPECT_TRUE(
            result->toPlainText().startsWith(QStringLiteral("💵 Estimasi Biaya Generate Ebook")));
        EXPECT_TRUE(result->toPlainText().endsWith(
            QStringLiteral("⚠️ Ini adalah estimasi kasar. Biaya aktual bisa berbeda tergantung "
                           "panjang prompt dan variasi output.")));
    }
}

// One service answer, then the check.
struct StatusCase {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*script)(FakeService&);
    // The label's source with its markup, so the colour is checked along with the words.
    QString label;
    // Serves three purposes: the end of the log line, the status field of the record, and the
    // choice of the expected details text.
    const char* status;
};

// Gives every case its own application, so no queued answer or shown text carries over from one
// case to the next.
TEST(MonitorTab, StatusCheckRendersEachAnswer) {
    const StatusCase cases[] = {
        {"active", [](FakeService& s) { s.reply_text(QStringLiteral("hi"), 9); },
         "Status: <b style='color: #27ae60;'>✅ API key active dan berfungsi</b>", "active"},
        {"quota", [](FakeService& s) { s.reply_insufficient_quota(); },
         "Status: <b style='color: #e74c3c;'>⚠️ Saldo tidak cukup atau limit tercapai</b>",
         "insufficient_quota"},
        {"rate limit", [](FakeService& s) { s.reply_rate_limited(); },
         "Status: <b style='color: #f39c12;'>⚠️ Rate limit exceeded - terlalu banyak "
         "request</b>",
         "rate_limited"},
        {"wrong key", [](FakeService& s) { s.reply_invalid_api_key(); },
         "Status: <b style='color: #e74c3c;'>❌ Error</b>", "error"},
        {"server error", [](FakeService& s) { s.reply_server_error(); },
         "Status: <b style='color: #e74c3c;'>❌ Error</b>", "error"},
        {"dropped connection", [](FakeService& s) { s.drop_connection(); },
         "Status: <b style='color: #e74c3c;'>❌ Error</b>", "error"},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.name);
        AppFixture app;
        app.start();
        // The check and one more probe for the record the tab should have shown (a dropped
        // connection is retried: three attempts each).
        for (int i = 0; i < 6; ++i) c.script(app.service);
        auto* label = app.find<QLabel>("api_status_label");
        auto* details = app.find<QTextEdit>("api_details_text");
        ASSERT_TRUE(label && details);

        LogLines log;
        QByteArray printed;
        {
            // Both streams are captured for the whole check, and their text is read while the
            // captures still exist. The string is declared outside the block so that it can be
            // searched for the key afterwards.
            CaptureOutput out(stdout);
            CaptureOutput err(stderr);
            app.find<QPushButton>("btn_check_api_status")->click();
            // The result arrives after the click returns, so label, details and log may only be
            // read once this wait has succeeded.
            ASSERT_TRUE(app.wait_for_check());
            printed = out.text() + err.text();
        }
        EXPECT_FALSE(printed.contains(AppFixture::test_key.toUtf8()));
        EXPECT_EQ(label->text(), c.label);
        EXPECT_EQ(log.lines(), QStringList{QStringLiteral("INFO API status checked: ") + c.status});

        // Must come after the wait: it is a separate call that uses up answers queued above, and
        // its error text is expected to equal the one the tab received.
        const Json record = app.services->validator.get_api_usage_info();
        ASSERT_EQ(record["status"], c.status);
        const QString error = json_io::string_or(record, "error", QString());
        // The rich text's final line feed shows as one blank at the end of the plain text.
        const QString shown = details->toPlainText();
        // Wrapped in std::string to compare the characters; comparing the bare pointer with a
        // literal would compare addresses.
        if (std::string(c.status) == "active") {
            EXPECT_EQ(shown, QStringLiteral("✅ API Key Status: Active\n"
                                            "📋 Model Tested: gpt-4o-mini\n"
                                            "🔢 Tokens Used (test): 9\n\n"
                                            "📦 Available Models:\n"
                                            "• gpt-4o-mini\n• gpt-4o\n• gpt-4-turbo\n"
                                            "• gpt-3.5-turbo\n\n"
                                            "✅ Semua sistem berjalan normal. Anda bisa mulai "
                                            "membuat ebook!"));
        } else if (std::string(c.status) == "insufficient_quota") {
            // The quota and rate limit texts end with the error detail, cut to 200 code points.
            EXPECT_EQ(shown, QStringLiteral("⚠️ Saldo Tidak Cukup\n\n"
                                            "API key Anda valid, tetapi saldo tidak mencukupi atau "
                                            "limit usage tercapai.\n\n"
                                            "Solusi:\n"
                                            "- Isi saldo di OpenAI Billing\n"
                                            "- Periksa usage limits di dashboard OpenAI\n"
                                            "- Gunakan API key lain jika tersedia\n\n"
                                            "Error Detail:\n") +
                                 text::left_code_points(error, 200) + QStringLiteral(" "));
        } else if (std::string(c.status) == "rate_limited") {
            EXPECT_EQ(shown, QStringLiteral("⚠️ Rate Limit Exceeded\n\n"
                                            "Anda telah mencapai batas jumlah request per "
                                            "menit/jam.\n\n"
                                            "Solusi:\n"
                                            "- Tunggu beberapa menit sebelum mencoba lagi\n"
                                            "- Kurangi frekuensi request\n"
                                            "- Upgrade plan di OpenAI untuk limit lebih tinggi\n\n"
                                            "Error Detail:\n") +
                                 text::left_code_points(error, 200) + QStringLiteral(" "));
        } else {
            // Both texts go into a single arg call, which fills the two places at once. With
            // chained calls, a "%2" inside the message would be taken for a placeholder. The
            // detail is cut at 300 here, not 200.
            EXPECT_EQ(shown, QStringLiteral("❌ Error Checking API\n\n%1\n\nError Detail:\n%2\n\n"
                                            "Solusi:\n"
                                            "- Periksa API key di tab Settings\n"
                                            "- Pastikan koneksi internet stabil\n"
                                            "- Coba API key yang baru ")
                                 .arg(json_io::string_or(record, "message", QString()),
                                      text::left_code_points(error, 300)));
        }
        EXPECT_FALSE(shown.contains(AppFixture::test_key));
    }
}

// Without a key the check still completes and uses the general error layout, with a fixed message
// and N/A in place of the detail.
TEST(MonitorTab, StatusCheckWithoutAKeySendsNothing) {
    AppFixture app;
    app.dialogs.allow(Kind::Warning);  // the start-up key warning
    // A service elsewhere: one on this machine needs no key and would be asked without one.
    app.start(QString(), {{"api_base_url", "https://api.example.com/v1"}});
    // Drops whatever was counted during start-up, so the zero below is about the check alone.
    app.service.clear_requests();
    LogLines log;
    app.find<QPushButton>("btn_check_api_status")->click();
    ASSERT_TRUE(app.wait_for_check());
    EXPECT_EQ(app.service.request_count(), 0u);
    EXPECT_EQ(app.find<QLabel>("api_status_label")->text(),
              QStringLiteral("Status: <b style='color: #e74c3c;'>❌ Error</b>"));
    EXPECT_EQ(
        app.find<QTextEdit>("api_details_text")->toPlainText(),
        QStringLiteral("❌ Error Checking API\n\nAPI key tidak diatur\n\nError Detail:\nN/A\n\n"
                       "Solusi:\n- Periksa API key di tab Settings\n"
                       "- Pastikan koneksi internet stabil\n- Coba API key yang baru "));
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("INFO API status checked: error")});
}

TEST(MonitorTab, LongAndMarkupErrorTextsAreCutAndShownAsWritten) {
    // 400 code points outside the BMP, then markup that must not be read as markup.
    std::string long_message;
    // Each round adds one code point: four bytes in UTF-8, two units in a QString. A cut that
    // counted QString units would stop after 150 characters instead of 300, and an odd limit could
    // split a pair.
    for (int i = 0; i < 400; ++i) long_message += "\xF0\x9F\x98\x80";
    // The unclosed tag and the bare ampersand would be altered or lost if the text were parsed as
    // HTML.
    const std::string markup = "<b>not bold</b> & <i>not italic";
    struct {
        const char* name;
        int status;
        std::string message;
        // Quota and rate limit share HTTP status 429, so the type is what tells them apart. It is
        // also passed as the last argument of reply_error.
        const char* type;
        // The longest detail in code points; it also selects which layout is checked below.
        qsizetype cut;
    } cases[] = {
        {"general error, cut at 300", 500, long_message, "server_error", 300},
        {"quota, cut at 200", 429, long_message, "insufficient_quota", 200},
        {"rate limit, cut at 200", 429, long_message, "rate_limit_exceeded", 200},
        {"markup", 500, markup, "server_error", 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppFixture app;
        app.start();
        // One answer for the click and one for the direct call to the validator.
        for (int i = 0; i < 2; ++i) app.service.reply_error(c.status, c.message, c.type, c.type);
        app.find<QPushButton>("btn_check_api_status")->click();
        ASSERT_TRUE(app.wait_for_check());
        const Json record = app.services->validator.get_api_usage_info();
        const QString error = json_io::string_or(record, "error", QString());
        // With an empty error the comparisons below would say nothing about cutting.
        ASSERT_GT(text::code_point_count(error), 0);

        const QString shown = app.find<QTextEdit>("api_details_text")->toPlainText();
        const QString expected_detail = text::left_code_points(error, c.cut);
        // 300 means the general error layout, where the advice follows the detail; in the other
        // layouts the detail comes last, so the end of the text is checked.
        if (c.cut == 300) {
            EXPECT_TRUE(shown.contains(QStringLiteral("Error Detail:\n") + expected_detail +
                                       QStringLiteral("\n\nSolusi:")))
                << shown.toStdString();
            // The message line carries the first 200, as written.
            EXPECT_TRUE(shown.contains(QStringLiteral("\n\nError: ") +
                                       text::left_code_points(error, 200) +
                                       QStringLiteral("\n\nError Detail:")));
        } else {
            EXPECT_TRUE(shown.endsWith(QStringLiteral("Error Detail:\n") + expected_detail +
                                       QStringLiteral(" ")))
                << shown.toStdString();
        }
        // Tags that had been interpreted would be missing from the plain text, so finding the
        // message whole shows that it was escaped.
        if (c.message == markup) {
            EXPECT_TRUE(shown.contains(QString::fromStdString(markup)));
        }
    }
}

}  // namespace
