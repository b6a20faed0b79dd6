// Through the window, a service whose list lacks the configured model or dates it as shut down:
// the key check names it and the model box offers the service's models (a pick is saved, a model
// shutting down soon carries its date), step 4 does not start on it, and the checks leave the
// window painting while the service takes its time.
#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "support/wizard_fixture.h"
#include "ui/background_call.h"
#include "ui/main_window.h"

using namespace wizard_fixture;

namespace {

QString q(const char* utf8) { return QString::fromUtf8(utf8); }
QString in_days(int days) { return QDate::currentDate().addDays(days).toString(Qt::ISODate); }

class ServiceModelsWindowTest : public WizardTest {
  protected:
    void save_model(const QString& model) {
        w<QComboBox>("model_combo")->setEditText(model);
        app.dialogs.expect(Kind::Information);
        button("btn_save_settings")->click();
        app.dialogs.records.clear();
    }
    QStringList box_items() {
        auto* combo = w<QComboBox>("model_combo");
        QStringList names;
        for (int i = 0; i < combo->count(); ++i) names << combo->itemText(i);
        return names;
    }
    void validate(Kind box) {
        app.dialogs.expect(box);
        app.find<QAction>(q("action_validate_api_key"))->trigger();
        ASSERT_TRUE(app.wait_for_check());
    }
};

TEST_F(ServiceModelsWindowTest, AShutDownModelIsNamedOfferedReplacedAndStepFourWaitsForIt) {
    app.service.list_models_fixture("shutdown_dates");
    save_model(q("nova-chat-old"));
    app.service.clear_requests();

    validate(Kind::Critical);
    ASSERT_EQ(app.dialogs.records.size(), 1u);
    EXPECT_EQ(app.dialogs.records[0].text,
              q("❌ API Key tidak valid!\n\nModel 'nova-chat-old' sudah dihentikan layanan sejak ") +
                  in_days(-3) +
                  q(". Pilih model lain di tab Settings.\n\nSilakan periksa API key Anda di tab "
                    "Settings."));
    EXPECT_EQ(status(), q("❌ API key invalid!"));
    // The service's models, the one shutting down within 30 days with its date.
    EXPECT_EQ(box_items(), (QStringList{q("nova-chat-later"), q("nova-chat-now"),
                                        q("nova-chat-odd"), q("nova-chat-old"),
                                        q("nova-chat-soon (berhenti %1)").arg(in_days(12))}));

    // Step 4 does not start on it: no chapter request is spent.
    auto project = generator().create_new_project(q("Ide buku yang cukup"));
    project->table_of_contents = Json::array({Json{{"chapter_number", 1}, {"chapter_title", "A"}}});
    app.service.clear_requests();
    app.dialogs.records.clear();
    app.dialogs.expect(Kind::Question, q("yes"));
    app.dialogs.expect(Kind::Critical);
    button("btn_generate_chapters")->setEnabled(true);
    button("btn_generate_chapters")->click();
    ASSERT_TRUE(wait_for_boxes(2));
    EXPECT_TRUE(app.dialogs.records[1].text.startsWith(
        q("Error: Model 'nova-chat-old' sudah dihentikan layanan sejak ")));
    EXPECT_EQ(app.service.request_count(), 0u);

    // A model picked in the box is saved at once, by its name.
    auto* combo = w<QComboBox>("model_combo");
    const int soon = combo->findData(q("nova-chat-soon"));
    ASSERT_GE(soon, 0);
    combo->setCurrentIndex(soon);
    emit combo->activated(soon);
    EXPECT_EQ(app.services->app_settings.value(setting::model), q("nova-chat-soon"));
    EXPECT_EQ(app.services->ai_engine.model(), q("nova-chat-soon"));

    // The key check then names the coming shut-down.
    app.dialogs.records.clear();
    validate(Kind::Information);
    EXPECT_EQ(app.dialogs.records[0].text,
              q("✅ API Key valid!\n\nAPI key valid\n\nModel 'nova-chat-soon' akan dihentikan "
                "layanan pada ") +
                  in_days(12) +
                  q(". Pilih model lain di tab Settings sebelum tanggal itu.\n\nAnda dapat "
                    "menggunakan aplikasi ini."));
}

// Each compatible service's error shape reaches the failure box as the service's own message, on
// the line after the step's text, and the status line no longer says the step is running.
TEST_F(ServiceModelsWindowTest, EveryErrorShapeReachesTheBoxAsTheServicesMessage) {
    const std::pair<const char*, const char*> cases[] = {
        {"ollama_text", "model \"nova-chat-9\" not found, try pulling it first"},
        {"fastapi_detail_text", "Model nova-chat-9 is not loaded on this server"},
        {"gemini_array_bad_key", "API key not valid. Please pass a valid API key."},
        {"gateway_200_no_choices", "No endpoints found for nova-chat-9."},
    };
    w<QLineEdit>("idea_input")->setText(q("Ide buku yang cukup panjang"));
    for (const auto& [fixture, message] : cases) {
        SCOPED_TRACE(fixture);
        app.dialogs.records.clear();
        app.service.reply_error_fixture(fixture);
        app.dialogs.expect(Kind::Critical);
        button("btn_generate_titles")->click();
        ASSERT_TRUE(wait_for_boxes(1));
        EXPECT_EQ(app.dialogs.records[0].text,
                  q("Error: Gagal generate titles\nPesan layanan: ") + q(message));
        EXPECT_EQ(status(), q("❌ Error!"));
        ASSERT_TRUE(spin_until([&] { return button("btn_generate_titles")->isEnabled(); }));
    }
}

// The status check offers the service's models the same way.
TEST_F(ServiceModelsWindowTest, TheStatusCheckOffersTheServicesModels) {
    app.service.list_models({"nova-chat-1", "nova-chat-2"});
    save_model(q("nova-chat-gone"));
    app.service.reply_error(404, "The model `nova-chat-gone` does not exist",
                            "invalid_request_error", "model_not_found");
    button("btn_check_api_status")->click();
    ASSERT_TRUE(app.wait_for_check());
    EXPECT_EQ(app.find<QLabel>(q("api_status_label"))->text(),
              q("Status: <b style='color: #e74c3c;'>❌ Error</b>"));
    EXPECT_EQ(box_items(), (QStringList{q("nova-chat-1"), q("nova-chat-2")}));
}

// While the service takes its time the window keeps painting, and Stop ends the check.
TEST_F(ServiceModelsWindowTest, TheKeyCheckLeavesTheWindowRunningAndStopEndsIt) {
    FakeService::Answer slow =
        FakeService::Answer::with(200, FakeService::completion_body(q("ok")));
    slow.delay_ms = 800;
    app.service.push(slow);
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    validate(Kind::Information);
    EXPECT_GE(ticks, 20);  // the event loop ran through the 800 ms
    EXPECT_EQ(app.dialogs.records.back().title, q("API Key Valid"));

    // Stop: the check ends with the stop's own message, not as a refused key.
    slow.delay_ms = 5000;
    app.service.push(slow);
    app.dialogs.records.clear();
    app.dialogs.expect(Kind::Information);
    QTimer::singleShot(200, [&] { button("btn_stop")->click(); });
    QElapsedTimer clock;
    clock.start();
    app.find<QAction>(q("action_validate_api_key"))->trigger();
    ASSERT_TRUE(app.wait_for_check());
    EXPECT_LT(clock.elapsed(), 3000);
    ASSERT_EQ(app.dialogs.records.size(), 1u);
    EXPECT_EQ(app.dialogs.records[0].text, q("Dihentikan: pemeriksaan tidak selesai."));
    EXPECT_FALSE(button("btn_stop")->isEnabled());
}

}  // namespace

namespace {

// A credential store that does not answer in time: the window appears without the key warning,
// the status line says the store has not answered, and the key arrives when it does.
TEST(LateCredentialStore, TheWindowAppearsAndTheKeyArrivesWhenTheStoreAnswers) {
    AppFixture app;
    const QString entry = Settings::credential_entry_for(app.service.base_url());
    app.credentials.late = {entry};
    app.start(AppFixture::test_key);
    app.window->show();
    EXPECT_TRUE(app.dialogs.records.empty());  // no "API Key Belum Diatur"
    EXPECT_EQ(app.window->status_label->text(),
              q("⏳ Penyimpanan kredensial belum menjawab; API key dimuat begitu tersedia."));
    EXPECT_EQ(app.services->app_settings.api_key(), QString());

    app.credentials.answer_late();
    EXPECT_EQ(app.services->app_settings.api_key(), AppFixture::test_key);
    // The engine sends it from now on.
    app.service.clear_requests();
    app.services->ai_engine.generate_completion(q("Halo"), 10, 0.5);
    ASSERT_EQ(app.service.request_count(), 1u);
    EXPECT_EQ(app.service.requests()[0].authorization,
              "Bearer " + AppFixture::test_key.toStdString());
    EXPECT_EQ(app.window->status_label->text(),
              q("🔑 API key sudah dimuat dari penyimpanan kredensial."));
    EXPECT_EQ(app.find<QLineEdit>(q("api_key_input"))->text(), AppFixture::test_key);
}

// A check runs alone: a second one while it runs is refused with the busy box; closing the window
// aborts the running check and waits for it, and no result box opens over the closed window.
TEST_F(ServiceModelsWindowTest, ACheckRunsAloneAndTheWindowsCloseEndsIt) {
    FakeService::Answer slow =
        FakeService::Answer::with(200, FakeService::completion_body(q("ok")));
    slow.delay_ms = 5000;
    app.service.push(slow);
    app.dialogs.records.clear();
    app.find<QAction>(q("action_validate_api_key"))->trigger();
    ASSERT_TRUE(app.window->model_call->running());  // the handler returned at once

    app.dialogs.expect(Kind::Warning);
    button("btn_check_api_status")->click();
    app.dialogs.expect(Kind::Warning);
    app.find<QAction>(q("action_validate_api_key"))->trigger();
    ASSERT_EQ(app.dialogs.records.size(), 2u);
    for (const auto& box : app.dialogs.records) {
        EXPECT_EQ(box.title, q("Proses Berjalan"));
        EXPECT_EQ(box.text, q("Masih ada proses yang berjalan. Tunggu hingga selesai."));
    }
    EXPECT_EQ(app.find<QLabel>(q("api_status_label"))->text(), q("Status: <i>Belum dicek</i>"));

    QElapsedTimer clock;
    clock.start();
    app.window->close();
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_FALSE(app.window->model_call->running());
    spin_until([] { return false; }, 100);  // nothing left to arrive
    EXPECT_EQ(app.dialogs.records.size(), 2u);
}

}  // namespace
