// The API monitor tab: live status of the stored key, the cost estimator, tips and prices.
#include "ui/pages/monitor_page.h"

#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/services.h"
#include "modules/checks/cost_estimator.h"
#include "modules/checks/model_prices.h"
#include "modules/checks/validator.h"
#include "modules/generation/word_stats.h"
#include "platform/logging.h"
#include "platform/model_list.h"
#include "platform/text_utils.h"
#include "ui/colours.h"
#include "ui/core_texts.h"
#include "ui/page_context.h"
#include "ui/page_helpers.h"
#include "ui/price_entry.h"

namespace {

// Plain text on purpose: the constructor shows it in a label set to Qt::PlainText, so the bullets
// are separated by "\n" and a tag written here would appear as typed. A free function has no tr()
// of its own, hence MonitorPage::tr, which keeps the text in the page's translation context.
QString tips_text() {
    return MonitorPage::tr(
        "• Gunakan gpt-4o-mini untuk hemat biaya (~90% lebih murah)\n"
        "• Kurangi max tokens jika tidak perlu konten panjang\n"
        "• Test dengan 1-2 bab dulu sebelum generate full ebook\n"
        "• Edit manual lebih murah daripada regenerate berkali-kali\n"
        "• Set temperature lebih rendah (0.5-0.7) untuk hasil konsisten");
}

// Rich text, unlike tips_text(): lines break with <br>, and the label must be set to Qt::RichText.
// The figures are fixed words for reading only. The estimator takes its prices from the cost
// module, so a price changed there does not change here, and the other way round.
QString price_note() {
    return MonitorPage::tr(
        "<b>gpt-4o-mini</b> (Recommended): $0.15 (input) / $0.60 (output)<br>"
        "<b>gpt-4o:</b> $2.50 (input) / $10.00 (output)<br>"
        "<b>gpt-4-turbo:</b> $10.00 (input) / $30.00 (output)<br>"
        "<b>gpt-3.5-turbo:</b> $0.50 (input) / $1.50 (output)<br>"
        "<br>"
        "<i style='font-size: 10px;'>Cek harga terbaru di https://openai.com/api/pricing/</i>");
}

// Fills one template with a normal and a hover colour. Both go in through a single arg() call, and
// the constructor uses it for the two large buttons, so their padding and corners stay alike.
QString button_style(const char* background, const char* hover) {
    return QStringLiteral(
               "QPushButton { background-color: %1; color: white; font-weight: bold; "
               "padding: 10px; border-radius: 5px; }"
               "QPushButton:hover { background-color: %2; }")
        .arg(QLatin1String(background), QLatin1String(hover));
}

// Texts of a usage record come from the service: escaped, so "<" and "&" show as written.
QString record_text(const Json& record, const char* key, const QString& fallback) {
    // The fallback is escaped together with the record's own text, so callers pass it as plain
    // text and may put the result straight into HTML.
    return json_io::string_or(record, key, fallback).toHtmlEscaped();
}

// The service's error as HTML, at most `length` code points of it. The cut comes before the
// escaping: cutting afterwards could split an entity such as "&amp;" and leave "&am" on the page.
// The result may therefore be longer than `length`, since a single "&" grows to five characters.
QString error_detail(const Json& record, qsizetype length) {
    const auto it = record.find("error");
    // A record may carry no error, or a null or an object in its place. Calling get<std::string>()
    // on those would throw, so they are shown as "N/A".
    if (it == record.end() || !it->is_string()) return MonitorPage::tr("N/A");
    return text::left_code_points(json_io::qstr(it->get<std::string>()), length).toHtmlEscaped();
}

// The one-line verdict above the details. `message` must arrive escaped, because it is placed in
// rich text as it is. themed() works on the template before arg() puts the message in, so the
// message's own characters never pass through the colour replacement.
QString status_label_text(const QString& status, const QString& message) {
    if (status == QLatin1String("active")) {
        return colours::themed(MonitorPage::tr("Status: <b style='color: @green;'>✅ %1</b>"))
            .arg(message);
    }
    if (status == QLatin1String("insufficient_quota")) {
        return colours::themed(MonitorPage::tr("Status: <b style='color: @red;'>⚠️ %1</b>"))
            .arg(message);
    }
    if (status == QLatin1String("rate_limited")) {
        return colours::themed(MonitorPage::tr("Status: <b style='color: @amber;'>⚠️ %1</b>"))
            .arg(message);
    }
    // Every status other than the three above ends here, an empty one included. The message is
    // left out of this line; details_html() shows it in its own last case.
    return colours::themed(MonitorPage::tr("Status: <b style='color: @red;'>❌ Error</b>"));
}

// The long text under the verdict, chosen by the same status words as status_label_text(); a new
// status needs a case in both. `message` is used only in the last case and must be escaped
// already, while texts taken from `record` are escaped here.
QString details_html(const QString& status, const QString& message, const Json& record) {
    if (status == QLatin1String("active")) {
        qint64 tokens_used = 0;
        if (const auto it = record.find("tokens_used"); it != record.end() && it->is_number()) {
            // A count that is missing or not a number stays 0, so a record without usage still
            // gives a complete page instead of an exception.
            tokens_used = it->get<qint64>();
        }
        // Both values go in with one arg() call. With two chained calls, a model name that holds
        // "%2" would have the token count written into it.
        QString html = MonitorPage::tr(
                           "\n<b>✅ API Key Status:</b> Active<br>\n"
                           "<b>📋 Model Tested:</b> %1<br>\n"
                           "<b>🔢 Tokens Used (test):</b> %2<br><br>\n\n"
                           "<b>📦 Available Models:</b><br>\n")
                           .arg(record_text(record, "model_tested", MonitorPage::tr("N/A")),
                                QString::number(tokens_used));
        // The list is optional: without an array the heading stands alone. Entries that are not
        // strings are skipped one by one, so one odd entry does not cost the user the rest of the
        // list.
        if (const auto it = record.find("available_models"); it != record.end() && it->is_array()) {
            for (const Json& model : *it) {
                if (!model.is_string()) continue;
                html += MonitorPage::tr("• %1<br>")
                            .arg(json_io::qstr(model.get<std::string>()).toHtmlEscaped());
            }
        }
        html += MonitorPage::tr(
            "<br><i>✅ Semua sistem berjalan normal. Anda bisa mulai membuat ebook!</i>");
        // Only when the service says so: a model shutting down soon, a service without a list.
        for (const char* note : {"model_notice", "models_note"}) {
            const QString text = core_texts::shown(record_text(record, note, QString()));
            if (!text.isEmpty())
                html += QStringLiteral("<br><br><b>⚠️ %1</b>").arg(text.toHtmlEscaped());
        }
        return html;
    }
    // The key works but the account cannot pay, so the advice is about balance and limits and not
    // about the key. Only the first 200 code points of the service's error are shown, as for the
    // rate limit below; the general error gets 300.
    if (status == QLatin1String("insufficient_quota")) {
        return MonitorPage::tr(
                   "\n<b>⚠️ Saldo Tidak Cukup</b><br><br>\n\n"
                   "API key Anda valid, tetapi saldo tidak mencukupi atau limit usage "
                   "tercapai.<br><br>\n\n"
                   "<b>Solusi:</b><br>\n"
                   "- Isi saldo di OpenAI Billing<br>\n"
                   "- Periksa usage limits di dashboard OpenAI<br>\n"
                   "- Gunakan API key lain jika tersedia<br><br>\n\n"
                   "<b>Error Detail:</b><br>\n"
                   "<i>%1</i>\n")
            .arg(error_detail(record, 200));
    }
    if (status == QLatin1String("rate_limited")) {
        return MonitorPage::tr(
                   "\n<b>⚠️ Rate Limit Exceeded</b><br><br>\n\n"
                   "Anda telah mencapai batas jumlah request per menit/jam.<br><br>\n\n"
                   "<b>Solusi:</b><br>\n"
                   "- Tunggu beberapa menit sebelum mencoba lagi<br>\n"
                   "- Kurangi frekuensi request<br>\n"
                   "- Upgrade plan di OpenAI untuk limit lebih tinggi<br><br>\n\n"
                   "<b>Error Detail:</b><br>\n"
                   "<i>%1</i>\n")
            .arg(error_detail(record, 200));
    }
    // One arg() call for both: a "%1" inside the service's message must stay as written.
    return MonitorPage::tr(
               "\n<b>❌ Error Checking API</b><br><br>\n\n"
               "%1<br><br>\n\n"
               "<b>Error Detail:</b><br>\n"
               "<i>%2</i><br><br>\n\n"
               "<b>Solusi:</b><br>\n"
               "- Periksa API key di tab Settings<br>\n"
               "- Pastikan koneksi internet stabil<br>\n"
               "- Coba API key yang baru\n")
        .arg(message, error_detail(record, 300));
}

// A model without a price in the table: the tokens are known, what they cost is not. Pricing them
// as another model would show a figure that is simply wrong (a local model costs nothing here, a
// router's model its own price).
QString unpriced_html(const QString& model, const Json& estimate) {
    // Only the counts are read from the estimate, each falling back to 0 when it is absent or not
    // an integer. Its cost fields are ignored, because for this model they would not rest on a
    // known price.
    const auto it = estimate.find("total_tokens");
    const qint64 tokens = it != estimate.end() && it->is_number_integer() ? it->get<qint64>() : 0;
    const auto chapters_it = estimate.find("num_chapters");
    const qint64 chapters = chapters_it != estimate.end() && chapters_it->is_number_integer()
                                ? chapters_it->get<qint64>()
                                : 0;
    // A template used for each row: arg() returns a new string and leaves `row` unchanged. The
    // values are placed as HTML, so a model name typed by the user has to be escaped first.
    const QString row = QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>");
    // The table is opened here and closed by the last piece, together with the div. Only this
    // first piece holds "@" colour names and goes through themed(); a colour name added to a later
    // piece would not be replaced.
    return colours::themed(MonitorPage::tr(
               "<div style='background-color: @cloud; padding: 15px; border-radius: 5px;'>"
               "<h3 style='color: @ink; margin-top: 0;'>💵 Estimasi Biaya Generate Ebook</h3>"
               "<table width='100%'>")) +
           row.arg(MonitorPage::tr("Model:"), model.toHtmlEscaped()) +
           row.arg(MonitorPage::tr("Jumlah Bab:"), MonitorPage::tr("%1 bab").arg(chapters)) +
           row.arg(MonitorPage::tr("Total Tokens:"),
                   text::grouped(tokens) + MonitorPage::tr(" tokens")) +
           QStringLiteral("<tr><td colspan='2'><hr></td></tr>") +
           row.arg(MonitorPage::tr("Biaya:"), MonitorPage::tr("<b>harga tidak diketahui</b>")) +
           MonitorPage::tr(
               "</table><br><i>⚠️ Model ini tidak ada di tabel harga; biayanya tergantung "
               "layanan "
               "yang dipakai.</i></div>");
}

// `note`: a line under the table's own note (rich text), such as where the price came from.
QString cost_html(const Json& estimate, const QString& note = QString()) {
    // Reads a field as a whole number, with 0 for one that is missing or not numeric. A fractional
    // value is accepted and loses its fraction: 1234.7 in "total_cost_idr" is shown as 1234.
    auto integer = [&](const char* key) -> qint64 {
        const auto it = estimate.find(key);
        return it != estimate.end() && it->is_number() ? it->get<qint64>() : 0;
    };
    // The same tolerance for the dollar amounts, which keep their fraction until
    // cost::dollar_text() writes them.
    auto real = [&](const char* key) -> double {
        const auto it = estimate.find(key);
        return it != estimate.end() && it->is_number() ? it->get<double>() : 0.0;
    };
    const QString row = QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>");
    // The two totals stand on a coloured bar. The colour is %1 here, so the label and the value
    // move to %2 and %3, unlike in `row`.
    const QString highlighted = QStringLiteral(
        "<tr style='background-color: %1; color: white;'>"
        "<td><b>%2</b></td><td><b>%3</b></td></tr>");
    // The pieces must stay in this order: the opening with the div and the table, the rows, the
    // piece that closes the table, then `note` and the closing div. `note` is added unescaped
    // inside the box, so the caller has to pass finished rich text.
    return colours::themed(MonitorPage::tr(
               "<div style='background-color: @cloud; padding: 15px; border-radius: 5px;'>"
               "<h3 style='color: @ink; margin-top: 0;'>💵 Estimasi Biaya Generate Ebook</h3>"
               "<table width='100%'>")) +
           row.arg(MonitorPage::tr("Model:"),
                   json_io::string_or(estimate, "model", QString()).toHtmlEscaped()) +
           row.arg(MonitorPage::tr("Jumlah Bab:"),
                   MonitorPage::tr("%1 bab").arg(integer("num_chapters"))) +
           row.arg(MonitorPage::tr("Total Tokens:"),
                   text::grouped(integer("total_tokens")) + MonitorPage::tr(" tokens")) +
           QStringLiteral("<tr><td colspan='2'><hr></td></tr>") +
           row.arg(MonitorPage::tr("Input Cost:"),
                   QStringLiteral("$") + cost::dollar_text(real("input_cost_usd"))) +
           row.arg(MonitorPage::tr("Output Cost:"),
                   QStringLiteral("$") + cost::dollar_text(real("output_cost_usd"))) +
           highlighted.arg(QLatin1StringView(colours::blue), MonitorPage::tr("TOTAL (USD):"),
                           QStringLiteral("$") + cost::dollar_text(real("total_cost_usd"))) +
           highlighted.arg(QLatin1StringView(colours::green), MonitorPage::tr("TOTAL (IDR):"),
                           QStringLiteral("Rp ") + text::grouped(integer("total_cost_idr"))) +
           MonitorPage::tr(
               "</table><br><i>⚠️ Ini adalah estimasi kasar. Biaya aktual bisa berbeda "
               "tergantung "
               "panjang prompt dan variasi output.</i>") +
           note + QStringLiteral("</div>");
}

}  // namespace

// Builds the page from top to bottom, group by group, and adds each widget to its layout as it is
// made. The fields that later slots use are set here, so the first refresh of the price rows has
// to wait for the end. Object names are given for lookups and are not shown.
MonitorPage::MonitorPage(PageContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
    // Passing `this` makes the page itself the tab. Without it scroll_page() would create a
    // separate widget, and the content would not be part of this page.
    const pages::ScrollPage page = pages::scroll_page(pages::plain_scroll_style, this);
    QVBoxLayout* layout = page.layout;
    pages::add_header(layout, tr("💰 API Monitor & Cost Estimator"));

    // Status of the stored key
    QVBoxLayout* status_layout = pages::add_group(layout, tr("📊 Status API Key"), 10);
    api_status_label = new QLabel;
    api_status_label->setObjectName(QStringLiteral("api_status_label"));
    // The status texts carry <b> and <i> tags. Setting the format outright means the label does
    // not have to guess from the text whether it is HTML.
    api_status_label->setTextFormat(Qt::RichText);
    api_status_label->setText(tr("Status: <i>Belum dicek</i>"));
    api_status_label->setStyleSheet(QStringLiteral("padding: 10px; font-size: 12px;"));
    status_layout->addWidget(api_status_label);

    api_details_text = new QTextEdit;
    api_details_text->setObjectName(QStringLiteral("api_details_text"));
    api_details_text->setReadOnly(true);
    api_details_text->setAcceptRichText(true);
    api_details_text->setPlaceholderText(tr("Detail status API akan muncul di sini..."));
    api_details_text->setMinimumHeight(120);
    // Together with the minimum this keeps the box between 120 and 180 pixels. A long list of
    // models scrolls inside it instead of pushing the estimator down the page.
    api_details_text->setMaximumHeight(180);
    status_layout->addWidget(api_details_text);

    auto* check_button =
        pages::styled_button(tr("🔄 Check API Status"), QStringLiteral("btn_check_api_status"),
                             button_style(colours::blue, colours::blue_dark));
    check_button->setMinimumHeight(35);
    connect(check_button, &QPushButton::clicked, this, &MonitorPage::_on_check_api_status);
    status_layout->addWidget(check_button);
    status_price_entry = new PriceEntry(QStringLiteral("status"));
    // The signal brings no price with it; the slot reads model and price from the entry it is
    // handed. The lambda therefore names the row that was saved, as both rows share
    // _on_save_price().
    connect(status_price_entry, &PriceEntry::save_requested, this,
            [this] { _on_save_price(*status_price_entry); });
    status_layout->addWidget(status_price_entry);

    // Cost estimator
    QVBoxLayout* cost_layout = pages::add_group(layout, tr("💵 Cost Estimator"), 10);
    cost_layout->addWidget(new QLabel(tr("Estimasi biaya untuk generate ebook:")));

    auto* size_row = new QHBoxLayout;
    size_row->addWidget(new QLabel(tr("Jumlah Bab:")));
    // From 5 to 30 chapters, starting at 10, and at least 80 pixels wide. The step is left at its
    // default of 1.
    cost_chapters_spin = pages::spin_box(QStringLiteral("cost_chapters_spin"), 5, 30, 10, 80);
    size_row->addWidget(cost_chapters_spin);
    size_row->addSpacing(20);
    size_row->addWidget(new QLabel(tr("Tokens/Bab:")));
    cost_tokens_spin =
        pages::spin_box(QStringLiteral("cost_tokens_spin"), 500, 4000, 2000, 100, 100);
    size_row->addWidget(cost_tokens_spin);
    size_row->addStretch();
    cost_layout->addLayout(size_row);

    auto* model_row = new QHBoxLayout;
    model_row->addWidget(new QLabel(tr("Model:")));
    cost_model_combo = new QComboBox;
    cost_model_combo->setObjectName(QStringLiteral("cost_model_combo"));
    // Filled before currentTextChanged is connected further down. The first item added becomes the
    // current one and emits that signal, and at this point cost_price_entry does not exist yet.
    for (const char* model : cost::priced_models) cost_model_combo->addItem(QLatin1String(model));
    // Another model's name may be typed; it is estimated in tokens, without a price.
    cost_model_combo->setEditable(true);
    // A typed name is used for the estimate but never joins the list, so the list keeps holding
    // just the models that have a table price.
    cost_model_combo->setInsertPolicy(QComboBox::NoInsert);
    // An editable combo box completes without regard to case by default, which could turn a typed
    // name into a listed one that differs only in capitals. The completer exists only once the box
    // is editable, so setEditable(true) has to come first.
    if (cost_model_combo->completer())
        cost_model_combo->completer()->setCaseSensitivity(Qt::CaseSensitive);
    cost_model_combo->setMinimumWidth(150);
    model_row->addWidget(cost_model_combo);
    model_row->addStretch();
    cost_layout->addLayout(model_row);
    cost_price_entry = new PriceEntry(QStringLiteral("cost"));
    connect(cost_price_entry, &PriceEntry::save_requested, this,
            [this] { _on_save_price(*cost_price_entry); });
    // Connected only now that both price rows exist, because _refresh_price_entries() uses both.
    // It runs on each change of the text, so the price row follows the name while it is being
    // typed.
    connect(cost_model_combo, &QComboBox::currentTextChanged, this,
            &MonitorPage::_refresh_price_entries);
    cost_layout->addWidget(cost_price_entry);

    auto* cost_button =
        pages::styled_button(tr("🧮 Hitung Estimasi Biaya"), QStringLiteral("btn_calculate_cost"),
                             button_style(colours::green, colours::green_dark));
    cost_button->setMinimumHeight(35);
    connect(cost_button, &QPushButton::clicked, this, &MonitorPage::_on_calculate_cost);
    cost_layout->addWidget(cost_button);

    cost_result_text = new QTextEdit;
    cost_result_text->setObjectName(QStringLiteral("cost_result_text"));
    cost_result_text->setReadOnly(true);
    cost_result_text->setPlaceholderText(tr("Hasil estimasi biaya akan muncul di sini..."));
    cost_result_text->setMinimumHeight(150);
    cost_result_text->setMaximumHeight(200);
    cost_layout->addWidget(cost_result_text);

    last_run_label = new QLabel(tr("📈 Run terakhir: belum ada"));
    last_run_label->setObjectName(QStringLiteral("last_run_label"));
    // The texts of this label and the two cost labels below are built from plain strings, so a "<"
    // in them is shown and not read as a tag.
    last_run_label->setTextFormat(Qt::PlainText);
    last_run_label->setWordWrap(true);
    cost_layout->addWidget(last_run_label);
    last_run_cost_label = new QLabel;
    last_run_cost_label->setObjectName(QStringLiteral("last_run_cost_label"));
    last_run_cost_label->setTextFormat(Qt::PlainText);
    last_run_cost_label->setWordWrap(true);
    // Stays hidden until _show_last_run() finds that a run has spent something; until then there
    // is no empty line between the labels around it.
    last_run_cost_label->hide();
    cost_layout->addWidget(last_run_cost_label);
    book_cost_label = new QLabel(tr("💸 Biaya buku ini: belum ada"));
    book_cost_label->setObjectName(QStringLiteral("book_cost_label"));
    book_cost_label->setTextFormat(Qt::PlainText);
    book_cost_label->setWordWrap(true);
    cost_layout->addWidget(book_cost_label);

    // Tips and prices
    QVBoxLayout* tips_layout = pages::add_group(layout, tr("💡 Tips Hemat Biaya"));
    auto* tips = new QLabel;
    tips->setObjectName(QStringLiteral("tips_label"));
    tips->setTextFormat(Qt::PlainText);
    tips->setText(tips_text());
    tips->setWordWrap(true);
    tips->setStyleSheet(QStringLiteral("padding: 5px; line-height: 1.5;"));
    tips_layout->addWidget(tips);

    QVBoxLayout* price_layout = pages::add_group(layout, tr("💲 Referensi Harga (Per 1M Tokens)"));
    auto* prices = new QLabel;
    prices->setObjectName(QStringLiteral("price_label"));
    prices->setTextFormat(Qt::RichText);
    prices->setText(price_note());
    prices->setWordWrap(true);
    price_layout->addWidget(prices);

    // Takes up the spare height, so in a tall window the groups stay at the top and are not spread
    // apart.
    layout->addStretch(1);
    // Has to come last: it reads cost_model_combo and fills both price rows, which are null until
    // the code above has run.
    _refresh_price_entries();
}

// Shows the waiting text, hands the request to start_check() and returns at once. The answer comes
// back later through _show_api_status(), which replaces both the label and the cleared details.
void MonitorPage::_on_check_api_status() {
    api_status_label->setText(tr("Status: <i>⏳ Checking...</i>"));
    api_details_text->clear();
    // Off the GUI thread: the window paints and Stop works while the service answers.
    const Validator& validator = context_.services.validator;
    // The outer lambda asks the service and must not touch a widget. What it returns is run
    // afterwards for the window, and only there may the page be changed. The record is moved into
    // that second step, so the two share no data.
    const bool ran = context_.start_check(QString(), [this, &validator](const CancelToken& cancel) {
        Json record = validator.get_api_usage_info(cancel);
        return std::function<void()>(
            [this, record = std::move(record)] { _show_api_status(record); });
    });
    // No check was started, so no answer will ever replace "Checking..."; the label goes back to
    // its first text.
    if (!ran) api_status_label->setText(tr("Status: <i>Belum dicek</i>"));
}

// Shows one finished check: the verdict, the details, the price row of the configured model and,
// when the service offers other models, a signal with their names. It changes widgets, so it
// belongs on the window's thread.
void MonitorPage::_show_api_status(const Json& record) {
    const QString status = json_io::string_or(record, "status", QString());
    // The verdict in the window's language, then escaped as every text of the record.
    const QString message =
        core_texts::shown(json_io::string_or(record, "message", QString())).toHtmlEscaped();
    api_status_label->setText(status_label_text(status, message));
    api_details_text->setHtml(details_html(status, message, record));

    // Only the status word is logged, not the service's message or error text.
    logging::info(QStringLiteral("API status checked: ") + status);
    _refresh_price_entries();  // the check names the configured model: its price may be missing
    // The service lacks the model or has shut it down: its chat models are offered.
    if (const auto offered = record.find("offered_models");
        offered != record.end() && offered->is_array() && !offered->empty()) {
        QStringList models;
        for (const Json& model : *offered)
            if (model.is_string()) models << json_io::qstr(model.get<std::string>());
        // The shutdown dates come from the model list last kept for the address in use now.
        // Without such a list the signal still goes out, with an empty map, so receivers must cope
        // with a model that has no date.
        const auto last = context_.services.app_settings.model_catalogue()->last(
            context_.services.app_settings.api_base_url());
        emit models_offered(models, last ? last->shutdown : std::map<QString, QDate>{});
    }
}

// Works out the estimate and ends in one of three ways: a price from the table, a price the user
// entered, or tokens without a price. Besides the button, _on_save_price() calls it when the saved
// model is the one chosen here.
void MonitorPage::_on_calculate_cost() {
    const int chapters = cost_chapters_spin->value();
    const int tokens = cost_tokens_spin->value();
    const QString model = cost_model_combo->currentText();
    // Made before it is known whether the model has a price, because its token and chapter counts
    // are needed even when it has none.
    Json estimate = context_.services.validator.estimate_cost(chapters, tokens, model);
    QString note;
    cost::Price price{};
    // Asked only to learn whether the table knows the model; the amount put into `price` is not
    // used further.
    if (!cost::price_of(model, &price)) {
        // A model outside the table: the price the user entered for it, else the tokens alone.
        const auto entered = model_prices::entered(context_.services.app_settings, model);
        if (!entered) {
            cost_result_text->setHtml(unpriced_html(model, estimate));
            logging::info(QStringLiteral("Cost estimated: %1 chapters, %2, harga tidak diketahui")
                              .arg(QString::number(chapters), model));
            return;
        }
        // Replaces the first estimate completely, so the table, the note and the log line below
        // all speak of the entered price.
        estimate = Validator::estimate_cost_at_price(chapters, tokens, model, *entered);
        note = tr("<br><i>💲 Harga per 1M token diisi sendiri: $%1 (input) / $%2 (output)</i>")
                   .arg(cost::dollar_text(entered->input), cost::dollar_text(entered->output));
    }
    cost_result_text->setHtml(cost_html(estimate, note));

    const auto total = estimate.find("total_cost_usd");
    // Read once more for the log alone. A missing total is logged as zero and does not affect what
    // the page shows.
    const double total_usd =
        total != estimate.end() && total->is_number() ? total->get<double>() : 0.0;
    logging::info(QStringLiteral("Cost estimated: %1 chapters, %2, ~$%3")
                      .arg(QString::number(chapters), model, cost::dollar_text(total_usd)));
}

// Rebuilds the lines from the project as it is now instead of keeping a result from the run, so it
// can be called again at no risk of counting twice. Without a project the labels keep their text.
void MonitorPage::_show_last_run() {
    const auto project = context_.services.ebook_generator.current_project;
    if (!project) return;
    // The same budget is used for counting and for the warning below, so the token figure in the
    // text is the one the chapters were measured against.
    const int budget = context_.chapter_token_budget();
    const word_stats::Book book = word_stats::count_book(*project, budget);
    // Chained arg() calls are fine here because the inserted values are numbers and cannot contain
    // a placeholder. For 8 of 10 chapters the line reads "8 dari 10 bab ditulis".
    QString line = tr("📈 Run terakhir: %1 dari %2 bab ditulis, %3 kata")
                       .arg(book.written)
                       .arg(book.chapters)
                       .arg(text::grouped(book.total_words));
    // The warning is added only when there is a short chapter. Its placeholders start again at %1,
    // since it is filled as a separate string before being joined to the line.
    if (book.short_chapters > 0) {
        line += tr(" ⚠ %1 bab kurang dari sepertiga panjang yang dimungkinkan %2 token")
                    .arg(book.short_chapters)
                    .arg(text::grouped(budget));
    }
    last_run_label->setText(line);
    // What the run spent, at the model's price.
    const book_usage::Usage& spent = context_.services.ebook_generator.last_step4_usage();
    // A run that recorded no usage leaves the cost label as it was. The label is shown only after
    // its text is set, so it never appears empty.
    if (!spent.empty()) {
        last_run_cost_label->setText(
            cost::run_cost_line(cost::spent(spent, context_.services.app_settings)));
        last_run_cost_label->show();
    }
    // The run added to the book's total, so that line is brought up to date too. It does nothing
    // while a task still owns the project.
    _show_book_cost();
}
