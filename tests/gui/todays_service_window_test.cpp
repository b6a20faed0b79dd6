// Through the window, against the service as it behaves today: a model typed on the Settings tab
// that refuses the classic request, the key check and the status tab naming the configured model,
// the model list asked of the service.

#include "support/wizard_fixture.h"

using namespace wizard_fixture;

namespace {

// Compared whole in book_reply. This text holds neither phrase tested there, so if the
// application's title prompt came to differ by one character, a titles request could fall through
// to the chapter reply.
const QString kTitlesSystem =
    QStringLiteral("You are a professional ebook title creator and copywriter.");

// Answers each of the pipeline's requests by its system message.
QString book_reply(const FakeService::Request& request) {
    // Relies on the system message being first in the list. The title prompt is matched exactly,
    // the next two by a phrase they contain, and whatever is left counts as a chapter request, so
    // an unrecognised prompt gets chapter text rather than an error.
    const std::string system = request.json["messages"].front()["content"].get<std::string>();
    if (system == kTitlesSystem.toStdString())
        return QStringLiteral("Judul Satu\nJudul Dua\nJudul Tiga");
    if (system.find("market research") != std::string::npos)
        return QStringLiteral(
            "NICHE UTAMA: Kebun\n\nSUB-NICHE:\n- Sayur\n\nTARGET AUDIENCE: Pemula.\n\n"
            "SEO KEYWORDS: kebun, sayur");
    // Two entries, to agree with the two chapters the whole-book test asks for; the number of
    // chapter requests it counts depends on this.
    if (system.find("content strategist") != std::string::npos)
        return QStringLiteral("Bab 1: Awal\nBab 2: Akhir");
    return QStringLiteral("## Isi\n\nTeks bab yang ditulis.");
}

// The two lists set how a model is treated: in these tests retired-chat-3 is turned down outright,
// while reasoner-x answers once a request no longer carries max_tokens or temperature.
FakeService::Today todays_service() {
    FakeService::Today today;
    today.retired = {"retired-chat-3"};
    today.reasoning = {"reasoner-x"};
    return today;
}

// Each chat request's body without its messages, in order.
std::vector<std::string> chat_shapes(const FakeService& service) {
    std::vector<std::string> out;
    for (const auto& r : service.requests()) {
        // Fetching the model list is a GET and carries no chat body.
        if (r.method != "POST") continue;
        Json body = r.json;
        body.erase("messages");
        // The dumped string is compared whole, so the order of the keys counts as well as their
        // values: model, then the token limit, then temperature.
        out.push_back(body.dump());
    }
    return out;
}

// Runs the wizard against a service with one retired and one reasoning model. The helpers leave or
// expect a cleared list of dialog records, because the tests wait for a total number of boxes, not
// for new ones.
class TodaysServiceWindowTest : public WizardTest {
  protected:
    void SetUp() override {
        // Both service settings come before the base set-up, so nothing started there can meet the
        // service without them.
        app.service.behave_like_today(todays_service());
        app.service.set_responder(&book_reply);
        WizardTest::SetUp();
    }
    // Types a model on the Settings tab and saves.
    void choose_model(const QString& model) {
        // Sets only the text of the editable box, so the model need not be among its items.
        w<QComboBox>("model_combo")->setEditText(model);
        app.dialogs.expect(Kind::Information);
        button("btn_save_settings")->click();
        ASSERT_EQ(app.dialogs.records.back().title, QStringLiteral("Sukses"));
        // Drops the box of the save, so that a following wait_for_boxes(1) waits for the next
        // action's box and is not met by this one.
        app.dialogs.records.clear();
    }
    void generate_titles() {
        w<QLineEdit>("idea_input")->setText(QStringLiteral("Berkebun di rumah"));
        app.dialogs.expect(Kind::Information);
        button("btn_generate_titles")->click();
        // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
        ASSERT_TRUE(wait_for_boxes(1));
    }
};

TEST_F(TodaysServiceWindowTest, ATypedCurrentModelWritesTheWholeBookAndKeepsTheShapeAfterARestart) {
    choose_model(QStringLiteral("reasoner-x"));
    // Makes the titles request the first one recorded, which the indices into sent below depend
    // on.
    app.service.clear_requests();

    generate_titles();
    // Row 0 is "Judul Satu" from book_reply, which later gives the PDF its name, Judul_Satu_*.pdf.
    w<QListWidget>("titles_list")->setCurrentRow(0);
    button("btn_select_title")->click();
    // The niche analysis ends without a box, so the status line is what shows that it is done.
    ASSERT_TRUE(
        spin_until([&] { return status() == QStringLiteral("✅ Analisis niche selesai!"); }));
    w<QSpinBox>("num_chapters_spin")->setValue(2);
    app.dialogs.expect(Kind::Information);
    button("btn_generate_toc")->click();
    ASSERT_TRUE(wait_for_boxes(2));
    app.dialogs.expect(Kind::Question, QStringLiteral("yes"));
    app.dialogs.expect(Kind::Information);
    button("btn_generate_chapters")->click();
    // The count is cumulative: titles 1, table of contents 2, then the question and the completion
    // box make 4. The question after compiling is the fifth.
    ASSERT_TRUE(wait_for_boxes(4));
    app.dialogs.expect(Kind::Question, QStringLiteral("no"));
    button("btn_compile")->click();
    ASSERT_TRUE(wait_for_boxes(5));
    EXPECT_FALSE(only_file(QStringLiteral("output"), QStringLiteral("Judul_Satu_*.pdf")).isEmpty());
    // No failure box on the way: only the boxes of success and the two questions.
    for (const auto& record : app.dialogs.records) {
        EXPECT_TRUE(record.kind == Kind::Information || record.kind == Kind::Question)
            << describe(app.dialogs.records);
    }

    // The first request meets both refusals; every one after it goes out as the service takes it:
    // the budget plus the reasoning allowance as max_completion_tokens, no temperature.
    const auto sent = chat_shapes(app.service);
    // Three tries for the titles, one request for the niche analysis, one for the table of
    // contents and one for each of the two chapters: 7.
    ASSERT_EQ(sent.size(), 3u + 1 + 1 + 2);
    EXPECT_EQ(sent[0], R"({"model":"reasoner-x","max_tokens":500,"temperature":0.8})");
    // The first refusal swaps the token field and raises 500 to 4500, an allowance of 4000.
    // Temperature is still there and causes the second refusal, so the third try drops it.
    EXPECT_EQ(sent[1], R"({"model":"reasoner-x","max_completion_tokens":4500,"temperature":0.8})");
    EXPECT_EQ(sent[2], R"({"model":"reasoner-x","max_completion_tokens":4500})");
    // The same 4000 is added to each later budget: 800 gives 4800, 1000 gives 5000, and 2000 gives
    // 6000 for each chapter.
    EXPECT_EQ(sent[3], R"({"model":"reasoner-x","max_completion_tokens":4800})");
    EXPECT_EQ(sent[4], R"({"model":"reasoner-x","max_completion_tokens":5000})");
    EXPECT_EQ(sent[5], R"({"model":"reasoner-x","max_completion_tokens":6000})");
    EXPECT_EQ(sent[6], R"({"model":"reasoner-x","max_completion_tokens":6000})");

    // A restart on the same folder sends the accepted shape from the first request on.
    app.window.reset();
    // The window was built on a reference to the services, so it has to be destroyed before them.
    app.services.reset();
    app.dialogs.records.clear();
    app.services = std::make_unique<Services>(app.credentials);
    app.window = std::make_unique<MainWindow>(*app.services, app.dialogs);
    app.window->show();
    app.service.clear_requests();
    generate_titles();
    // Exactly one request, equal to the third try of the first run: neither refusal is met again.
    EXPECT_EQ(chat_shapes(app.service),
              std::vector<std::string>{R"({"model":"reasoner-x","max_completion_tokens":4500})"});
}

TEST_F(TodaysServiceWindowTest, ARetiredModelStopsStepFourAfterOneRequestWithTheMessage) {
    choose_model(QStringLiteral("retired-chat-3"));
    auto project = project_with_chapters(3);
    app.dialogs.expect(Kind::Information);
    complete(true, QStringLiteral("toc_generated"));
    app.dialogs.records.clear();
    app.service.clear_requests();

    app.dialogs.expect(Kind::Question, QStringLiteral("yes"));
    app.dialogs.expect(Kind::Critical);
    button("btn_generate_chapters")->click();
    ASSERT_TRUE(wait_for_boxes(2));
    EXPECT_EQ(app.dialogs.records[1].title, QStringLiteral("Error"));
    EXPECT_EQ(app.dialogs.records[1].text,
              QStringLiteral("Error: Model 'retired-chat-3' tidak tersedia di layanan ini. Pilih "
                             "model lain di tab Settings."));
    // The model list first (this service has none), then the one chapter request.
    const auto sent = app.service.requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].method + " " + sent[0].path, "GET /v1/models");
    EXPECT_EQ(sent[1].path, "/v1/chat/completions");
    EXPECT_EQ(project->chapters_content, Json::object());
    EXPECT_TRUE(button("btn_generate_chapters")->isEnabled());
}

TEST_F(TodaysServiceWindowTest, ValidateApiKeyAndTheStatusTabNameTheConfiguredModel) {
    app.service.list_models({"reasoner-x", "gpt-4o-mini", "text-embedding-9"});
    choose_model(QStringLiteral("reasoner-x"));

    app.dialogs.expect(Kind::Information);
    app.find<QAction>(QStringLiteral("action_validate_api_key"))->trigger();
    ASSERT_TRUE(app.wait_for_check());
    expect_boxes(app.dialogs, {{Kind::Information, QStringLiteral("API Key Valid"),
                                QStringLiteral("✅ API Key valid!\n\nAPI key valid\n\nAnda dapat "
                                               "menggunakan aplikasi ini.")}});

    button("btn_check_api_status")->click();
    ASSERT_TRUE(app.wait_for_check());
    EXPECT_EQ(
        app.find<QLabel>(QStringLiteral("api_status_label"))->text(),
        QStringLiteral("Status: <b style='color: #27ae60;'>✅ API key active dan berfungsi</b>"));
    const QString details = w<QTextEdit>("api_details_text")->toPlainText();
    EXPECT_TRUE(details.contains(QStringLiteral("📋 Model Tested: reasoner-x\n")))
        << details.toStdString();
    EXPECT_TRUE(details.contains(
        QStringLiteral("📦 Available Models:\n• gpt-4o-mini\n• reasoner-x\n• text-embedding-9\n\n")))
        << details.toStdString();

    // A retired model is named in the box.
    choose_model(QStringLiteral("retired-chat-3"));
    app.dialogs.expect(Kind::Critical);
    app.find<QAction>(QStringLiteral("action_validate_api_key"))->trigger();
    ASSERT_TRUE(app.wait_for_check());
    expect_boxes(app.dialogs,
                 {{Kind::Critical, QStringLiteral("API Key Invalid"),
                   QStringLiteral("❌ API Key tidak valid!\n\nModel 'retired-chat-3' tidak "
                                  "tersedia di layanan ini. Pilih model lain di tab Settings."
                                  "\n\nSilakan periksa API key Anda di tab Settings.")}});
}

TEST_F(TodaysServiceWindowTest, TheModelListButtonFillsTheBoxFromTheService) {
    auto* combo = w<QComboBox>("model_combo");
    auto* fetch = button("btn_fetch_models");
    // Reads the box anew at each call, so the same lambda serves before and after a fetch.
    const auto items = [combo] {
        QStringList names;
        for (int i = 0; i < combo->count(); ++i) names << combo->itemText(i);
        return names;
    };
    const QStringList before = items();

    // A service without the list: a warning, and the box stays as it was.
    app.service.answer_models(FakeService::Answer::with(404, R"({"error":"no such route"})"));
    app.dialogs.expect(Kind::Warning);
    fetch->click();
    ASSERT_TRUE(wait_for_boxes(1));
    EXPECT_EQ(app.dialogs.records[0].text,
              QStringLiteral("Layanan di %1 tidak menyediakan daftar model (GET /models).\n\n"
                             "Daftar model tidak diubah. Ketik nama model secara manual.")
                  .arg(app.service.base_url()));
    EXPECT_EQ(items(), before);
    // The box can appear before the button is enabled again, and click() on a disabled button does
    // nothing, so the second fetch has to wait for this.
    ASSERT_TRUE(spin_until([&] { return fetch->isEnabled(); }));

    // The Parts' models first where listed, then the rest sorted; no embedding, speech,
    // transcription, image or moderation model.
    app.service.list_models({"zeta-chat", "whisper-1", "gpt-4o", "tts-1-hd", "text-embedding-3",
                             "dall-e-3", "omni-moderation-latest", "gpt-image-1", "Alpha-Chat",
                             "gpt-4o-mini", "reasoner-x", "gpt-4o-mini-transcribe"});
    fetch->click();
    // The button is already off when click() returns; otherwise the wait below could end before
    // the list had arrived.
    EXPECT_FALSE(fetch->isEnabled());
    ASSERT_TRUE(spin_until([&] { return fetch->isEnabled(); }));
    // Seven of the twelve names are dropped. gpt-4o-mini stays while gpt-4o-mini-transcribe goes,
    // so a name is not kept for its beginning alone. gpt-4o-mini leads although the service listed
    // gpt-4o earlier.
    EXPECT_EQ(items(),
              (QStringList{"gpt-4o-mini", "gpt-4o", "Alpha-Chat", "reasoner-x", "zeta-chat"}));
    // The model shown is still the one chosen; saving stores it.
    EXPECT_EQ(combo->currentText(), QStringLiteral("gpt-4o-mini"));
    // Counts the models left after filtering, 5, not the 12 the service sent.
    EXPECT_EQ(status(), QStringLiteral("✅ 5 model dari layanan dimuat ke daftar."));
    const auto list_requests = app.service.requests();
    // Must stop the test here, since back() on an empty vector is undefined.
    ASSERT_FALSE(list_requests.empty());
    EXPECT_EQ(list_requests.back().path, "/v1/models");
    EXPECT_EQ(list_requests.back().authorization, "Bearer " + AppFixture::test_key.toStdString());
}

}  // namespace
