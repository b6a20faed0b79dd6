// The service's model list in every shape, read in linear time, and what the key check and the
// status check make of a configured model the list lacks, dates as shut down or as shutting
// down soon.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDate>

#include "config/settings.h"
#include "modules/checks/validator.h"
#include "platform/model_list.h"
#include "support/fake_service.h"
#include "support/memory_credential_store.h"
#include "support/temp_workdir.h"

void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using ::testing::ElementsAre;

QString q(const char* utf8) { return QString::fromUtf8(utf8); }
QString in_days(int days) { return QDate::currentDate().addDays(days).toString(Qt::ISODate); }

TEST(ModelListShapes, EveryShapeGivesItsIdsOnceInOrder) {
    struct Case {
        const char* fixture;
        QStringList ids;
    };
    const Case cases[] = {
        {"bare_array", {q("nova-chat-1"), q("nova-chat-2")}},
        {"without_object", {q("nova-chat-1"), q("nova-chat-2")}},
        {"only_id", {q("nova-chat-1"), q("nova-chat-2"), q("nova-embed-1")}},
    };
    FakeService service;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        service.list_models_fixture(c.fixture);
        const model_list::Result result = model_list::fetch(service.base_url(), QString());
        EXPECT_EQ(result.outcome, model_list::Result::Outcome::Listed);
        EXPECT_EQ(result.ids, c.ids);
        EXPECT_TRUE(result.shutdown.empty());
    }
    service.list_models_fixture("shutdown_dates");
    const model_list::Result dated = model_list::fetch(service.base_url(), QString());
    EXPECT_EQ(dated.shutdown.size(), 3u);  // null and "soon" are no dates
    EXPECT_EQ(dated.shutdown.at(q("nova-chat-soon")).toString(Qt::ISODate), in_days(12));

    // No list here: said so, in the words the window shows.
    service.answer_models(FakeService::Answer::with(404, R"({"detail":"Not Found"})"));
    const model_list::Result none = model_list::fetch(service.base_url(), QString());
    EXPECT_EQ(none.outcome, model_list::Result::Outcome::NoEndpoint);
    EXPECT_EQ(none.http_status, 404);
    EXPECT_EQ(model_list::no_list_text(),
              q("Layanan ini tidak punya daftar model; nama model bisa diketik di tab Settings."));
}

TEST(ModelListShapes, AHugeListKeepsItsFirstFiveThousandDistinctIds) {
    std::string body = R"({"data":[)";
    for (int i = 0; i < 20'000; ++i) {
        if (i) body += ',';
        body += R"({"id":"nova-)" + std::to_string(i % 6000) + R"("})";
    }
    body += "]}";
    const auto result = model_list::read_list(body);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->ids.size(), model_list::kMaxIds);
    EXPECT_EQ(result->ids.front(), q("nova-0"));
    EXPECT_EQ(result->ids.back(), q("nova-4999"));
    // A list cut at the cap cannot say a model is missing.
    EXPECT_EQ(model_list::standing_of(*result, q("nova-5999"), QDate::currentDate()).kind,
              model_list::Standing::Kind::Unknown);
}

TEST(ModelListShapes, StandingByTheServicesDates) {
    model_list::Result list;
    list.outcome = model_list::Result::Outcome::Listed;
    list.ids = {q("a"), q("b"), q("c"), q("d"), q("e")};
    const QDate today = QDate::currentDate();
    list.shutdown = {{q("a"), today.addDays(-1)},
                     {q("b"), today},
                     {q("c"), today.addDays(30)},
                     {q("d"), today.addDays(31)}};
    using Kind = model_list::Standing::Kind;
    const std::pair<const char*, Kind> cases[] = {
        {"a", Kind::ShutDown}, {"b", Kind::ShutDown}, {"c", Kind::ShuttingDown},
        {"d", Kind::Offered},  {"e", Kind::Offered},  {"x", Kind::NotOffered},
    };
    for (const auto& [model, kind] : cases)
        EXPECT_EQ(model_list::standing_of(list, q(model), today).kind, kind) << model;
}

class ServiceModelsTest : public ::testing::Test {
  protected:
    ServiceModelsTest() {
        settings.set(QStringLiteral("api_base_url"), json_io::sstr(service.base_url()));
        settings.set(QStringLiteral("openai_api_key"), "nv-test-key");
        service.list_models_fixture("shutdown_dates");
    }
    void use_model(const char* model) { settings.set(QStringLiteral("model"), model); }
    std::vector<std::string> chat_models_asked() const {
        std::vector<std::string> models;
        for (const auto& r : service.requests())
            if (r.method == "POST") models.push_back(r.json["model"].get<std::string>());
        return models;
    }

    TempWorkdir workdir;
    MemoryCredentialStore credentials;
    FakeService service;
    Settings settings{credentials};
    Validator validator{settings};
};

// A shut-down date that has passed: named with its date, the service's chat models offered, and
// no completion spent on the model.
TEST_F(ServiceModelsTest, AModelShutDownByItsDateIsNamedAndTheServicesModelsOffered) {
    use_model("nova-chat-old");
    const Validator::KeyCheck check = validator.check_api_key();
    EXPECT_FALSE(check.valid);
    EXPECT_EQ(check.message, q("Model 'nova-chat-old' sudah dihentikan layanan sejak ") +
                                 in_days(-3) + q(". Pilih model lain di tab Settings."));
    EXPECT_TRUE(check.model_unusable);
    EXPECT_THAT(check.offered,
                ElementsAre(q("nova-chat-later"), q("nova-chat-now"), q("nova-chat-odd"),
                            q("nova-chat-old"), q("nova-chat-soon")));
    EXPECT_EQ(check.shutdown.at(q("nova-chat-soon")).toString(Qt::ISODate), in_days(12));
    EXPECT_TRUE(chat_models_asked().empty());

    const Json usage = validator.get_api_usage_info();
    EXPECT_EQ(usage["status"], "error");
    EXPECT_EQ(json_io::qstr(usage["message"].get<std::string>()), check.message);
    EXPECT_EQ(usage["offered_models"].size(), 5u);
}

// A model the list lacks is still asked for (a service may take a name it does not list); its
// model_not_found names it and offers the list.
TEST_F(ServiceModelsTest, AModelTheServiceLacksIsNamedWithTheServicesModels) {
    use_model("nova-chat-typed");
    service.reply_error(404, "The model `nova-chat-typed` does not exist", "invalid_request_error",
                        "model_not_found");
    const Validator::KeyCheck missing = validator.check_api_key();
    EXPECT_FALSE(missing.valid);
    EXPECT_EQ(missing.message, q("Model 'nova-chat-typed' tidak tersedia di layanan ini. Pilih "
                                 "model lain di tab Settings."));
    EXPECT_EQ(missing.offered.size(), 5u);
    EXPECT_EQ(chat_models_asked(), std::vector<std::string>{"nova-chat-typed"});

    // Taken though not listed: valid, nothing offered.
    service.reply_text(q("ok"));
    const Validator::KeyCheck alias = validator.check_api_key();
    EXPECT_EQ(alias.message, q("API key valid"));
    EXPECT_FALSE(alias.model_unusable);
    EXPECT_TRUE(alias.offered.isEmpty());
}

// A shut-down within 30 days: the key is valid, and both answers name the date.
TEST_F(ServiceModelsTest, AShutDownWithinThirtyDaysIsNamedWithItsDate) {
    use_model("nova-chat-soon");
    const QString notice = q("Model 'nova-chat-soon' akan dihentikan layanan pada ") + in_days(12) +
                           q(". Pilih model lain di tab Settings sebelum tanggal itu.");
    EXPECT_EQ(validator.validate_api_key(),
              Validator::Check(true, q("API key valid\n\n") + notice));
    const Json usage = validator.get_api_usage_info();
    EXPECT_EQ(usage["status"], "active");
    EXPECT_EQ(usage["model_shutdown_date"], in_days(12).toStdString());
    EXPECT_EQ(json_io::qstr(usage["model_notice"].get<std::string>()), notice);

    // A later date, or none, changes nothing of today's answers.
    for (const char* model : {"nova-chat-later", "nova-chat-now"}) {
        use_model(model);
        EXPECT_EQ(validator.validate_api_key(), Validator::Check(true, q("API key valid")));
        const Json plain = validator.get_api_usage_info();
        EXPECT_FALSE(plain.contains("model_notice")) << model;
        EXPECT_FALSE(plain.contains("model_shutdown_date")) << model;
    }
}

}  // namespace
