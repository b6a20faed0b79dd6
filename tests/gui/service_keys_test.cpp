// Keys of several services through the Settings tab: each host keeps its own key, the key field
// follows the address, a service elsewhere without a key is asked for one, and what each fake
// service received is exactly the key given for it.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <set>

#include "app/services.h"
#include "support/app_fixture.h"
#include "ui/main_window.h"

void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using Kind = UserDialogs::Kind;
using Entries = QMap<QString, QString>;

QString q(const char* utf8) { return QString::fromUtf8(utf8); }

class ServiceKeysTest : public ::testing::Test {
  protected:
    QLineEdit* key() { return app.find<QLineEdit>(q("api_key_input")); }
    QLineEdit* address() { return app.find<QLineEdit>(q("api_base_url_input")); }
    QString key_label() { return app.find<QLabel>(q("api_key_label"))->text(); }
    // Typing an address ends with leaving the field.
    void enter_address(const QString& url) {
        address()->setText(url);
        Q_EMIT address()->editingFinished();
    }
    void save(Kind box) {
        app.dialogs.expect(box);
        app.find<QPushButton>(q("btn_save_settings"))->click();
    }
    // The engine, the key check and the status probe, each once.
    void send_every_kind_of_request(Kind key_check_box) {
        app.services->ai_engine.generate_completion(q("Halo"), 10, 0.5);
        app.dialogs.expect(key_check_box);
        app.find<QAction>(q("action_validate_api_key"))->trigger();
        ASSERT_TRUE(app.wait_for_check());
        app.find<QPushButton>(q("btn_check_api_status"))->click();
        ASSERT_TRUE(app.wait_for_check());
    }
    std::set<std::string> authorizations() const {
        std::set<std::string> seen;
        for (const auto& request : app.service.requests()) seen.insert(request.authorization);
        return seen;
    }
    AppFixture app;
};

TEST_F(ServiceKeysTest, TheDefaultKeyStaysWithTheDefaultServiceAndComesBackWithIt) {
    app.start(AppFixture::test_key, {{"api_base_url", "https://api.openai.com/v1"}});
    const QString local_entry = Settings::credential_entry_for(app.service.base_url());
    const QString local_host = q("127.0.0.1:%1").arg(app.service.port());
    EXPECT_EQ(key()->text(), AppFixture::test_key);
    EXPECT_EQ(key_label(), q("OpenAI API Key:"));

    // A server on this machine: the field leaves the default key behind and the server, which
    // needs none, gets none from the engine, the key check or the status probe.
    enter_address(app.service.base_url());
    EXPECT_EQ(key()->text(), QString());
    EXPECT_EQ(key_label(), q("API Key untuk %1 (tidak wajib):").arg(local_host));
    save(Kind::Information);
    EXPECT_EQ(app.credentials.entries, (Entries{{q("openai_api_key"), AppFixture::test_key}}));
    send_every_kind_of_request(Kind::Information);
    EXPECT_EQ(app.dialogs.records.back().title, q("API Key Valid"));
    ASSERT_GE(app.service.request_count(), 3u);
    EXPECT_EQ(authorizations(), std::set<std::string>{""});

    // A key of its own form for that server is kept in the server's entry and sent only there.
    app.service.clear_requests();
    key()->setText(q("nv-local-1"));
    save(Kind::Information);
    EXPECT_EQ(app.credentials.entries, (Entries{{q("openai_api_key"), AppFixture::test_key},
                                                {local_entry, q("nv-local-1")}}));
    send_every_kind_of_request(Kind::Information);
    EXPECT_EQ(app.dialogs.records.back().text,
              q("✅ API Key valid!\n\nAPI key valid\n\nAnda dapat menggunakan aplikasi ini."));
    EXPECT_EQ(authorizations(), std::set<std::string>{"Bearer nv-local-1"});

    // Back to the default service: its key shows again and neither entry changes; going to the
    // server once more shows the server's key.
    enter_address(QString());
    EXPECT_EQ(key()->text(), AppFixture::test_key);
    EXPECT_EQ(key_label(), q("OpenAI API Key:"));
    EXPECT_EQ(key()->placeholderText(), q("sk-proj-..."));
    save(Kind::Information);
    EXPECT_EQ(app.services->app_settings.api_key(), AppFixture::test_key);
    EXPECT_EQ(app.credentials.entries, (Entries{{q("openai_api_key"), AppFixture::test_key},
                                                {local_entry, q("nv-local-1")}}));
    enter_address(app.service.base_url() + q("/"));
    EXPECT_EQ(key()->text(), q("nv-local-1"));
}

// An address elsewhere without a key of its own: Save asks for that host's key (masked) instead
// of sending the key the field showed for the last address.
TEST_F(ServiceKeysTest, SavingAHostWithoutAKeyAsksForIt) {
    app.start();
    const QString fake_entry = Settings::credential_entry_for(app.service.base_url());
    address()->setText(q("https://api.nova-router.example/v1"));  // Save itself binds the field
    app.dialogs.expect(Kind::Secret, q("  nr-key-7  "));
    save(Kind::Information);
    ASSERT_EQ(app.dialogs.records.size(), 2u);
    EXPECT_EQ(app.dialogs.records[0].title, q("API Key untuk api.nova-router.example"));
    EXPECT_EQ(app.dialogs.records[0].text,
              q("Layanan di api.nova-router.example memerlukan API key-nya sendiri.\n"
                "API key layanan lain tidak dikirim ke alamat ini.\n\n"
                "API key untuk api.nova-router.example:"));
    EXPECT_EQ(app.dialogs.records[0].parent, app.window.get());
    EXPECT_EQ(app.credentials.entries,
              (Entries{{fake_entry, AppFixture::test_key},
                       {q("api_key@api.nova-router.example"), q("nr-key-7")}}));
    EXPECT_EQ(key()->text(), q("nr-key-7"));
    EXPECT_EQ(key_label(), q("API Key untuk api.nova-router.example:"));
    EXPECT_EQ(app.services->app_settings.api_key(), q("nr-key-7"));

    // Its key has its own form, and a start-up does not call it malformed.
    MainWindow again(*app.services, app.dialogs);
    EXPECT_EQ(app.dialogs.records.size(), 2u);
    app.service.clear_requests();  // its connectivity probe

    // Asked and not answered: nothing is stored for the host and the engine is not ready; the key
    // check has no key to send.
    app.dialogs.records.clear();
    address()->setText(q("https://[2001:db8::7]:8443/v1"));
    app.dialogs.expect(Kind::Secret);
    save(Kind::Warning);
    EXPECT_EQ(app.dialogs.records[0].title, q("API Key untuk [2001:db8::7]:8443"));
    EXPECT_EQ(app.dialogs.records[1].title, q("Warning"));
    EXPECT_FALSE(app.credentials.entries.contains(q("api_key@[2001:db8::7]:8443")));
    app.dialogs.expect(Kind::Critical);
    app.find<QAction>(q("action_validate_api_key"))->trigger();
    ASSERT_TRUE(app.wait_for_check());
    EXPECT_TRUE(app.dialogs.records.back().text.contains(q("API key kosong")));
    EXPECT_EQ(app.service.request_count(), 0u);
}

}  // namespace
