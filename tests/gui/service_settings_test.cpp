// Any chat-completion service through the window: the service address and a typed model name in
// the Settings tab, a model without a price in the cost estimator, and a service on this machine
// that needs no key, from idea to PDF.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>

#include "app/services.h"
#include "support/app_fixture.h"
#include "support/log_capture.h"
#include "ui/main_window.h"

void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using Kind = UserDialogs::Kind;

QString q(const char* utf8) { return QString::fromUtf8(utf8); }

Json settings_file() {
    auto doc = json_io::parse(read_all(q("config/settings.json")), nullptr);
    return doc ? *doc : Json();
}

class ServiceSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The default service has a key of its own beside the fake service's.
        app.credentials.entries.insert(q("openai_api_key"), q("sk-default-0123456789abcdef"));
        app.start();
    }
    QLineEdit* base_url() { return app.find<QLineEdit>(q("api_base_url_input")); }
    QComboBox* model() { return app.find<QComboBox>(q("model_combo")); }
    void save(Kind box) {
        app.dialogs.expect(box);
        app.find<QPushButton>(q("btn_save_settings"))->click();
    }
    AppFixture app;
};

TEST_F(ServiceSettingsTest, AnAddressIsSavedUsedAndDroppedAgainWhenItIsTheDefault) {
    ASSERT_TRUE(base_url());
    EXPECT_EQ(base_url()->text(), app.service.base_url());
    EXPECT_EQ(base_url()->placeholderText(), q("https://api.openai.com/v1"));

    FakeService other;
    base_url()->setText(q("  %1/  ").arg(other.base_url()));
    save(Kind::Information);
    EXPECT_EQ(settings_file()["api_base_url"], other.base_url().toStdString());
    EXPECT_EQ(settings_file().begin().key(), "api_base_url");  // the member keeps its place
    // The next request of the wizard goes to the new address.
    app.find<QLineEdit>(q("idea_input"))->setText(q("Belajar menanam cabai di pot"));
    other.reply_text(q("Cabai di Pot"));
    app.dialogs.expect(Kind::Information);
    app.find<QPushButton>(q("btn_generate_titles"))->click();
    ASSERT_TRUE(spin_until([&] { return app.dialogs.records.size() == 2; }));
    EXPECT_EQ(app.dialogs.records[1].title, q("Sukses"));
    ASSERT_EQ(other.request_count(), 1u);
    EXPECT_EQ(other.requests()[0].path, "/v1/chat/completions");
    // Another host: the key given for the first service stays with it.
    EXPECT_EQ(other.requests()[0].authorization, "");
    EXPECT_EQ(app.service.request_count(), 0u);

    // The default address is not written: with the probe address gone too, the file is the
    // defaults alone.
    app.services->app_settings.remove(q("connectivity_probe_url"));
    base_url()->setText(q("https://api.openai.com/v1/"));
    save(Kind::Information);
    EXPECT_EQ(read_all(q("config/settings.json")),
              "{\n"
              "    \"model\": \"gpt-4o-mini\",\n"
              "    \"max_tokens_per_chapter\": 2000,\n"
              "    \"temperature\": 0.7,\n"
              "    \"writing_style\": \"professional\",\n"
              "    \"auto_save\": true\n"
              "}");
    EXPECT_EQ(app.services->app_settings.api_base_url(), q("https://api.openai.com/v1"));
    // An empty field means the default as well.
    base_url()->clear();
    save(Kind::Information);
    EXPECT_FALSE(settings_file().contains("api_base_url"));
}

TEST_F(ServiceSettingsTest, ARefusedAddressStoresNothing) {
    const QString plain_http_reason =
        q("http:// tanpa enkripsi akan mengirim API key apa adanya, jadi hanya boleh ke server di "
          "komputer ini (localhost, 127.0.0.1, ::1). Untuk alamat lain gunakan https://.");
    const QString malformed_reason =
        q("Alamat harus berupa URL http:// atau https:// lengkap, tanpa nama pengguna atau kata "
          "sandi, tanpa ?query dan tanpa #fragmen.");
    const std::pair<QString, QString> cases[] = {
        {q("http://api.example.com/v1"), plain_http_reason},
        {q("http://127.example.com/v1"), plain_http_reason},
        {q("ftp://api.example.com/v1"), malformed_reason},
        {q("https://user:sk-rahasia@api.example.com/v1"), malformed_reason},
        {q("https://api.example.com/v1?x=1"), malformed_reason},
        {q("bukan alamat"), malformed_reason},
    };
    const QByteArray before = read_all(q("config/settings.json"));
    for (const auto& [url, reason] : cases) {
        SCOPED_TRACE(url.toStdString());
        app.dialogs.records.clear();
        base_url()->setText(url);
        model()->setCurrentText(q("gpt-4o"));
        app.find<QSpinBox>(q("tokens_spin"))->setValue(900);
        save(Kind::Warning);
        ASSERT_EQ(app.dialogs.records.size(), 1u);
        EXPECT_EQ(app.dialogs.records[0].title, q("Base URL Ditolak"));
        EXPECT_EQ(app.dialogs.records[0].text,
                  q("❌ Base URL tidak bisa dipakai:\n%1\n\n%2\n\nPengaturan belum disimpan.")
                      .arg(url, reason));
        EXPECT_EQ(read_all(q("config/settings.json")), before);
        EXPECT_EQ(app.window->status_label->text(), q("✅ Ready"));
    }
    // The engine still talks to the address it had.
    app.services->ai_engine.generate_completion(q("Halo"), 10, 0.5);
    EXPECT_EQ(app.service.request_count(), 1u);
}

TEST_F(ServiceSettingsTest, ATypedModelReachesTheRequestIsRememberedAndHasNoPrice) {
    model()->setCurrentText(q("llama3.2:3b"));
    save(Kind::Information);
    EXPECT_EQ(settings_file()["model"], "llama3.2:3b");
    EXPECT_EQ(settings_file()["custom_models"], Json::array({"llama3.2:3b"}));

    // Through the wizard: the titles request names the typed model.
    app.find<QLineEdit>(q("idea_input"))->setText(q("Belajar menanam cabai di pot"));
    app.service.reply_text(q("Cabai di Pot"));
    app.dialogs.expect(Kind::Information);
    app.find<QPushButton>(q("btn_generate_titles"))->click();
    ASSERT_TRUE(spin_until([&] { return app.dialogs.records.size() == 2; }));
    ASSERT_EQ(app.service.request_count(), 1u);
    EXPECT_EQ(app.service.requests()[0].json["model"], "llama3.2:3b");

    // The estimator keeps the typed name and says it has no price for it.
    auto* cost_model = app.find<QComboBox>(q("cost_model_combo"));
    cost_model->setCurrentText(q("llama3.2:3b"));
    LogLines log;
    app.find<QPushButton>(q("btn_calculate_cost"))->click();
    const QString shown = app.find<QTextEdit>(q("cost_result_text"))->toPlainText();
    for (const char* part : {"llama3.2:3b", "10 bab", "25,000 tokens", "harga tidak diketahui"}) {
        EXPECT_TRUE(shown.contains(q(part))) << part << "\n" << shown.toStdString();
    }
    EXPECT_FALSE(shown.contains(q("$"))) << shown.toStdString();
    EXPECT_EQ(
        log.lines(),
        QStringList{q("INFO Cost estimated: 10 chapters, llama3.2:3b, harga tidak diketahui")});
    EXPECT_EQ(cost_model->count(), 4);

    // A later window lists the typed name and shows it as the stored model.
    MainWindow again(*app.services, app.dialogs);
    auto* again_model = again.findChild<QComboBox*>(q("model_combo"));
    EXPECT_EQ(again_model->count(), 5);
    EXPECT_EQ(again_model->currentText(), q("llama3.2:3b"));

    model()->setCurrentText(q("   "));
    app.dialogs.records.clear();
    save(Kind::Warning);
    EXPECT_EQ(app.dialogs.records[0].title, q("Model Kosong"));
    EXPECT_EQ(settings_file()["model"], "llama3.2:3b");
}

// A service on this machine with no key at all: no warning at start-up, the engine ready, and no
// Authorization header on any request from the idea to the compiled book.
TEST(LocalServiceRoad, NoKeyFromIdeaToPdf) {
    AppFixture app;
    app.start(QString());  // a start-up warning would fail the test: none is expected
    ASSERT_TRUE(app.services->ai_engine.has_client());
    app.window->show();
    auto* w = app.window.get();
    auto find_button = [&](const char* name) { return app.find<QPushButton>(q(name)); };
    auto wait_boxes = [&](size_t n) {
        return spin_until([&] { return app.dialogs.records.size() >= n; });
    };

    app.find<QLineEdit>(q("idea_input"))->setText(q("Berkebun sayur di halaman rumah"));
    app.service.reply_text(q("Kebun Mini\nKebun Besar"));
    app.dialogs.expect(Kind::Information);
    find_button("btn_generate_titles")->click();
    ASSERT_TRUE(wait_boxes(1));

    app.find<QListWidget>(q("titles_list"))->setCurrentRow(0);
    app.service.reply_text(
        q("NICHE UTAMA: Berkebun\nSUB-NICHE:\n- Sayur\n"
          "TARGET AUDIENCE: Pemula\nSEO KEYWORDS: kebun"));
    find_button("btn_select_title")->click();
    ASSERT_TRUE(spin_until([&] { return find_button("btn_generate_toc")->isEnabled(); }));

    app.service.reply_text(q("Bab 1: Tanah\nBab 2: Panen"));
    app.dialogs.expect(Kind::Information);
    find_button("btn_generate_toc")->click();
    ASSERT_TRUE(wait_boxes(2));

    app.service.reply_text(q("Isi bab tanah."));
    app.service.reply_text(q("Isi bab panen."));
    app.dialogs.expect(Kind::Question, q("yes"));
    app.dialogs.expect(Kind::Information);
    find_button("btn_generate_chapters")->click();
    ASSERT_TRUE(wait_boxes(4));
    EXPECT_EQ(app.dialogs.records[3].title, q("✅ Generation Complete!"));

    app.dialogs.expect(Kind::Question, q("no"));
    find_button("btn_compile")->click();
    ASSERT_TRUE(wait_boxes(5));
    EXPECT_EQ(w->status_label->text(), q("✅ Ebook berhasil dibuat!"));
    EXPECT_EQ(QDir(q("output")).entryList({q("Kebun_Mini_*.pdf")}, QDir::Files).size(), 1);

    // Five model calls and, before step 4's first chapter, the model list: none with a key.
    const auto requests = app.service.requests();
    ASSERT_EQ(requests.size(), 6u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.authorization, "");
        if (request.method == "GET") {
            EXPECT_EQ(request.path, "/v1/models");
        } else {
            EXPECT_EQ(request.json["model"], "gpt-4o-mini");
        }
    }
    for (const auto& record : app.dialogs.records) EXPECT_NE(record.kind, Kind::Warning);
}

}  // namespace
