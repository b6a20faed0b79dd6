// Which of the engine's requests ask for a stream, and what a chapter whose stream broke off gives.
#include <gtest/gtest.h>

#include "support/engine_fixture.h"

// GoogleTest finds this overload through the argument's namespace, so it stands at global scope
// beside QString and not in the unnamed namespace below. Failures then show readable text.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

class StreamedRequestsTest : public EngineTest {};

const Json kChapter = {{"chapter_number", 1}, {"chapter_title", "Awal"}};

TEST_F(StreamedRequestsTest, OnlyChaptersAndCompletionsAskForAStreamAndOnlyWhenOn) {
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        start(on ? Json{{"stream_replies", true}} : Json::object());
        fake.clear_requests();
        // Set in both rounds, so the fake service is ready to stream even when the setting is off,
        // and only the request decides.
        fake.set_streaming(FakeService::Streaming{});
        fake.set_default_text(QStringLiteral("Teks balasan."));
        engine->generate_titles(QStringLiteral("Ide buku"));
        engine->analyze_niche(QStringLiteral("Judul"));
        engine->generate_table_of_contents(QStringLiteral("Judul"), Json::object());
        EXPECT_EQ(engine->generate_chapter_content(kChapter), QStringLiteral("Teks balasan."));
        EXPECT_EQ(engine->complete(QStringLiteral("Perkaya"), 4000, 0.7).text,
                  QStringLiteral("Teks balasan."));
        std::vector<bool> streamed;
        for (const auto& request : fake.requests())
            streamed.push_back(request.json.contains("stream"));
        // In call order: titles, niche and table of contents don't ask for a stream, while the
        // chapter and the completion follow the setting. Five elements also mean one request per
        // call.
        EXPECT_EQ(streamed, (std::vector<bool>{false, false, false, on, on}));
    }
}

TEST_F(StreamedRequestsTest, AChapterWhoseStreamBrokeOffIsItsTextMarkedAsCut) {
    start(Json{{"stream_replies", true}});
    const QString text =
        QStringLiteral("Kalimat pertama dari bab ini, lalu sambungan yang hilang.");
    fake.set_streaming(FakeService::Streaming{0, 10, 0, 3, 0});  // the role, two pieces, the drop
    fake.set_default_text(text);
    RequestSignals seen;
    const AIEngine::ChapterReply reply =
        engine->write_chapter(kChapter, QStringLiteral("professional"), false, false, {}, &seen);
    // Two pieces of ten characters arrived before the drop, which gives "Kalimat pertama dari".
    EXPECT_EQ(reply.text, text.left(20));
    EXPECT_TRUE(reply.broke_off);
    EXPECT_TRUE(reply.cut());
    // A stream that broke off after delivering text is not requested again.
    EXPECT_EQ(fake.request_count(), 1u);
    // The caller that only takes whole replies gets none.
    fake.clear_requests();
    EXPECT_EQ(engine->generate_chapter_content(kChapter), std::nullopt);
}

}  // namespace
