// The stream reader: recorded streams read in pieces cut at every byte give the non-streamed reply
// of the same completion; broken and odd streams give the text received and a clear status.
#include "platform/chat_stream_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/json_io.h"
#include "support/fake_service.h"
#include "support/fixture_files.h"

// Feeds event-stream bodies to ChatStreamReader and checks the text, status, skipped-event count
// and error that come out. Bodies are recorded fixtures or are put together from chunk(),
// finish_chunk() and kDone; read_cut() feeds them in order, calls finish() once and joins what the
// sink received. Outcomes are compared as strings from describe(), which lets
// expect_same_at_every_cut() hold a body cut anywhere against the same body in one piece. PrintTo
// has to share a namespace with QString for GoogleTest to find it.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using Status = ChatStreamStatus;

QString q(const char* s) { return QString::fromUtf8(s); }

// Text is quoted and absence is a bare word, so a missing text, an empty text and a reply that
// says none give three different strings.
std::string optional_text(const std::optional<QString>& text) {
    return text ? '"' + text->toStdString() + '"' : std::string("none");
}

std::string count(const std::optional<qint64>& n) { return n ? std::to_string(*n) : "none"; }

// Everything a reply carries, in one line that a failure prints whole.
std::string describe(const ChatReply& reply) {
    return "text=" + optional_text(reply.content) + " finish=" + reply.finish_reason.toStdString() +
           " usage=" + count(reply.prompt_tokens) + "/" + count(reply.completion_tokens) + "/" +
           count(reply.total_tokens) + "/" + count(reply.reasoning_tokens);
}

// The cut tests compare nothing but this string and the streamed text, so a result field left out
// here could change with the cut position unnoticed.
std::string describe(const ChatStreamResult& result) {
    return "status=" + std::to_string(int(result.status)) + " " + describe(result.reply) +
           " skipped=" + std::to_string(result.skipped_events) +
           " error=" + result.error.toStdString();
}

struct Reading {
    ChatStreamResult result;
    QString streamed;  // every piece the sink was given, joined
};

// Feeds the body cut at the given offsets (ascending), then finishes.
Reading read_cut(std::string_view body, const std::vector<size_t>& cuts,
                 size_t max_bytes = ChatStreamReader::kDefaultMaxBytes) {
    Reading run;
    ChatStreamReader reader([&run](const QString& piece) { run.streamed += piece; }, max_bytes);
    size_t at = 0;
    for (const size_t cut : cuts) {
        // cut - at is unsigned, so the offsets must ascend and stay within the body; an offset of
        // 0 feeds an empty piece. The return value of feed is ignored here, so bytes keep coming
        // after the reader has said it wants no more.
        reader.feed(body.substr(at, cut - at));
        at = cut;
    }
    reader.feed(body.substr(at));
    run.result = reader.finish();
    return run;
}

Reading read_whole(std::string_view body) { return read_cut(body, {}); }

// Cut in two at every byte, and fed byte by byte: each time the same result as in one piece, and
// the pieces of text handed on make up the reply's text.
void expect_same_at_every_cut(std::string_view body) {
    const Reading whole = read_whole(body);
    const std::string expected = describe(whole.result);
    // A reply without text holds nullopt while the joined pieces are an empty string; value_or
    // makes the two comparable.
    EXPECT_EQ(whole.streamed, whole.result.reply.content.value_or(QString()));
    // Runs up to and including size(): cut 0 feeds an empty first piece and the last cut an empty
    // final one, so empty input must change nothing. The body is read again for each offset, so
    // the work grows with the square of its length.
    for (size_t cut = 0; cut <= body.size(); ++cut) {
        const Reading run = read_cut(body, {cut});
        if (describe(run.result) != expected || run.streamed != whole.streamed) {
            ADD_FAILURE() << "cut at byte " << cut << ": " << describe(run.result)
                          << "\nin one piece: " << expected;
            return;
        }
    }
    std::vector<size_t> every_byte;
    // Cuts at 1 to size() - 1 give one-byte pieces: a body of 3 bytes is cut at 1 and 2. For an
    // empty or one-byte body the list stays empty and the body goes in whole.
    for (size_t i = 1; i < body.size(); ++i) every_byte.push_back(i);
    const Reading bytewise = read_cut(body, every_byte);
    EXPECT_EQ(describe(bytewise.result), expected) << "byte by byte";
    EXPECT_EQ(bytewise.streamed, whole.streamed) << "byte by byte";
}

// The content is UTF-8 and goes through the JSON writer, which escapes line breaks in it. The
// event therefore stays on one data line, and the blank line at the end closes it.
std::string chunk(const std::string& content) {
    Json delta = Json::object();
    delta["content"] = content;
    Json choice = Json::object();
    choice["index"] = 0;
    choice["delta"] = delta;
    choice["finish_reason"] = nullptr;
    return "data: " + Json{{"choices", Json::array({choice})}}.dump() + "\n\n";
}

// The reason is pasted in unescaped, so it must hold no quote or backslash.
std::string finish_chunk(const std::string& reason) {
    return R"(data: {"choices":[{"index":0,"delta":{},"finish_reason":")" + reason + "\"}]}\n\n";
}

const std::string kDone = "data: [DONE]\n\n";

TEST(ChatStreamReader, RecordedStreamsGiveTheNonStreamedReplyHoweverTheyAreCut) {
    for (const char* name : {"openai_include_usage", "gateway_crlf_cut"}) {
        SCOPED_TRACE(name);
        const std::string body =
            fixture_files::read(QStringLiteral("streams/%1.sse").arg(q(name))).toStdString();
        const ChatReply expected = parse_chat_reply(
            fixture_files::read(QStringLiteral("streams/%1.json").arg(q(name))).toStdString());
        // Without these two checks, fixtures that lack text or usage would compare as none against
        // none and prove nothing.
        ASSERT_TRUE(expected.content);
        ASSERT_TRUE(expected.total_tokens);

        const Reading whole = read_whole(body);
        EXPECT_EQ(whole.result.status, Status::Complete);
        EXPECT_TRUE(whole.result.complete());
        EXPECT_EQ(describe(whole.result.reply), describe(expected));
        EXPECT_EQ(whole.result.skipped_events, 0);
        EXPECT_EQ(whole.result.error, QString());
        expect_same_at_every_cut(body);

        // The text is handed on as it arrives: all of it is there before the stream ends.
        ChatStreamReader reader;
        // Stops before the final marker and leaves out finish(), so text() must already hold the
        // whole reply. This reader has no sink.
        reader.feed(std::string_view(body).substr(0, body.rfind("data: [DONE]")));
        EXPECT_EQ(reader.text(), *expected.content);
    }
}

TEST(ChatStreamReader, OddAndBrokenStreamsGiveTheTextReceivedAndAClearStatus) {
    const std::string halo = chunk("Ha") + chunk("lo") + finish_chunk("stop") + kDone;
    // The JSON in halo holds no raw line breaks, so the swap touches line ends alone and a blank
    // line becomes two CRs in a row. A reader that waits for an LF would find no event here.
    std::string cr_only = halo;
    for (char& c : cr_only) {
        if (c == '\n') c = '\r';
    }
    // Four well-formed events without text, then a finish_reason. They do not count as skipped,
    // and the text must stay nullopt instead of becoming an empty string.
    const std::string no_text =
        R"(data: {"choices":[{"index":0,"delta":{"role":"assistant"},"finish_reason":null}]})"
        "\n\n"
        R"(data: {"choices":[{"index":0,"delta":{"content":null},"finish_reason":null}]})"
        "\n\n"
        R"(data: {"choices":[{"index":0,"delta":{},"finish_reason":null}]})"
        "\n\n"
        R"(data: {"object":"chat.completion.chunk","usage":null})"
        "\n\n" +
        finish_chunk("stop") + kDone;
    // Four events of valid JSON in the wrong shape, each counted as skipped: a number as content,
    // a string as delta, an array and a bare string. The chunk after them must still be read.
    const std::string wrong_types = R"(data: {"choices":[{"index":0,"delta":{"content":42}}]})"
                                    "\n\n"
                                    R"(data: {"choices":[{"index":0,"delta":"teks"}]})"
                                    "\n\n"
                                    "data: [1,2]\n\n"
                                    "data: \"teks\"\n\n" +
                                    chunk("ok") + kDone;
    const std::string quota_error =
        R"(data: {"error":{"message":"You exceeded your current quota","type":"insufficient_quota","param":null,"code":"insufficient_quota"}})"
        "\n\n";

    const struct Case {
        const char* name;
        // A std::string can carry NUL bytes. The binary case passes its length, 14, because as a C
        // string it would end at its first byte.
        std::string body;
        // A stream is Complete once [DONE] or a finish_reason was read. With neither it is
        // Incomplete even if its last event could be used: chunk("B") without its two final line
        // breaks still adds B, giving AB, but the status is Incomplete.
        Status status;
        std::optional<QString> text;
        const char* finish_reason;
        // Counts events whose data cannot be used: 1 for the broken JSON, and 1 for the event cut
        // off inside its string. The lone bytes dat form no data field, so they count 0.
        int skipped;
        const char* error_part;  // nullptr: no error
    } cases[] = {
        {"comment, event, id and retry lines",
         ": ping\n\nevent: message\nid: 7\nretry: 3000\n" + chunk("Ha") + ":x\n" + chunk("lo") +
             finish_chunk("stop") + kDone,
         Status::Complete, q("Halo"), "stop", 0, nullptr},
        {"CR line ends", cr_only, Status::Complete, q("Halo"), "stop", 0, nullptr},
        {"one event over several data lines",
         "data: {\"choices\":[{\"index\":0,\ndata: \"delta\":{\"content\":\"A\\nB\"}}]}\n\n" +
             kDone,
         Status::Complete, q("A\nB"), "", 0, nullptr},
        {"role only, content null, empty delta, no choices", no_text, Status::Complete,
         std::nullopt, "stop", 0, nullptr},
        {"invalid JSON in one event",
         chunk("Sebelum ") + "data: {\"choices\":[{\n\n" + chunk("sesudah") + kDone,
         Status::Complete, q("Sebelum sesudah"), "", 1, nullptr},
        {"chunks of the wrong shape", wrong_types, Status::Complete, q("ok"), "", 4, nullptr},
        {"[DONE] without a final line break", chunk("A") + "data: [DONE]", Status::Complete, q("A"),
         "", 0, nullptr},
        {"a last chunk without a final line break",
         chunk("A") + chunk("B").substr(0, chunk("B").size() - 2), Status::Incomplete, q("AB"), "",
         0, nullptr},
        {"ended without [DONE] or finish_reason", chunk("Teks yang ") + chunk("terputus"),
         Status::Incomplete, q("Teks yang terputus"), "", 0, nullptr},
        {"closed after a finish_reason", chunk("Selesai") + finish_chunk("length"),
         Status::Complete, q("Selesai"), "length", 0, nullptr},
        {"cut inside an event",
         chunk("Awal") + R"(data: {"choices":[{"index":0,"delta":{"content":"hil)",
         Status::Incomplete, q("Awal"), "", 1, nullptr},
        {"empty body", "", Status::Incomplete, std::nullopt, "", 0, nullptr},
        {"blank lines and comments only", "\n\n: keep-alive\r\n\r\n", Status::Incomplete,
         std::nullopt, "", 0, nullptr},
        {"cut inside the first field name", "dat", Status::Incomplete, std::nullopt, "", 0,
         nullptr},
        {"byte-order mark", "\xEF\xBB\xBF" + chunk("A") + kDone, Status::Complete, q("A"), "", 0,
         nullptr},
        {"no space after the colon",
         "data:{\"choices\":[{\"index\":0,\"delta\":{\"content\":\"A\"}}]}\n\ndata:[DONE]\n\n",
         Status::Complete, q("A"), "", 0, nullptr},
        {"nothing after [DONE] is read", chunk("A") + kDone + chunk("B") + quota_error,
         Status::Complete, q("A"), "", 0, nullptr},
        {"a second choice is not the reply",
         R"(data: {"choices":[{"index":1,"delta":{"content":"X"}},{"index":0,"delta":{"content":"A"}}]})"
         "\n\n" +
             kDone,
         Status::Complete, q("A"), "", 0, nullptr},
        {"non-ASCII text, raw and escaped",
         chunk("Café ☕ ") +
             "data: {\"choices\":[{\"delta\":{\"content\":\"\\ud83d\\udcb0\"}}]}\n\n" + kDone,
         Status::Complete, q("Café ☕ 💰"), "", 0, nullptr},
        {"an error object inside the stream", chunk("Sebagian") + quota_error, Status::ServiceError,
         q("Sebagian"), "", 0, "insufficient_quota"},
        {"an error event", "event: error\ndata: upstream timed out\n\n", Status::ServiceError,
         std::nullopt, "", 0, "upstream timed out"},
        {"a plain JSON reply", FakeService::completion_body(q("Halo")), Status::PlainReply,
         q("Halo"), "stop", 0, nullptr},
        {"a plain JSON error",
         "\n  {\"error\":{\"message\":\"The model does not exist\",\"code\":\"model_not_found\"}}",
         Status::ServiceError, std::nullopt, "", 0, "model_not_found"},
        {"JSON that is no reply", R"({"object":"list","data":[]})", Status::NotAStream,
         std::nullopt, "", 0, "no choices"},
        {"an HTML page", "<!DOCTYPE html>\n<html><body><h1>502 Bad Gateway</h1></body></html>\n",
         Status::NotAStream, std::nullopt, "", 0, "502 Bad Gateway"},
        {"binary garbage", std::string("\x00\xff\xfe\x01 data: x\n\n", 14), Status::NotAStream,
         std::nullopt, "", 0, "neither an event stream nor a JSON reply"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Reading run = read_whole(c.body);
        const ChatStreamResult& r = run.result;
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.reply.content, c.text);
        EXPECT_EQ(r.reply.finish_reason, q(c.finish_reason));
        EXPECT_EQ(r.skipped_events, c.skipped);
        if (c.error_part) {
            EXPECT_TRUE(r.error.contains(q(c.error_part))) << r.error.toStdString();
        } else {
            // A null and an empty QString compare equal, so either passes as no error.
            EXPECT_EQ(r.error, QString());
        }
        // Puts cuts inside the byte-order mark, inside field names, between CR and LF and within
        // multi-byte characters, places where the reader has to carry state from one feed to the
        // next.
        expect_same_at_every_cut(c.body);
    }
}

// A plain JSON reply is read as the chat client reads it, usage included.
TEST(ChatStreamReader, APlainReplyIsReadAsANonStreamedOne) {
    const std::string body =
        fixture_files::read(QStringLiteral("replies/cut_at_length.json")).toStdString();
    const Reading run = read_whole(body);
    EXPECT_EQ(run.result.status, Status::PlainReply);
    EXPECT_EQ(describe(run.result.reply), describe(parse_chat_reply(body)));
    // The sink gets the text of a plain reply too, so a caller that shows text through it needs no
    // separate path.
    EXPECT_EQ(run.streamed, q("Halo, terpotong di batas"));
}

// Exactly the first max_bytes are read however the body is cut; the text of the events wholly
// inside them is kept, and the reader asks for no more.
TEST(ChatStreamReader, ABodyOverTheCapStopsThereAndKeepsTheText) {
    const std::string body = chunk("Satu ") + chunk("dua ") + chunk("tiga") + kDone;
    // The 10 extra bytes reach just past the opening brace of the third event, so that event is
    // incomplete at the cap and its text must not appear.
    const size_t cap = chunk("Satu ").size() + chunk("dua ").size() + 10;

    const Reading run = read_cut(body, {}, cap);
    EXPECT_EQ(run.result.status, Status::TooLarge);
    EXPECT_EQ(run.result.reply.content, q("Satu dua "));
    EXPECT_EQ(run.streamed, q("Satu dua "));
    EXPECT_TRUE(run.result.error.contains(QStringLiteral("larger than %1 bytes").arg(cap)));
    // Cuts before, at and after the cap must end alike, error text included, so the limit has to
    // apply to the bytes fed in total and not to a single piece.
    for (size_t cut = 0; cut <= body.size(); ++cut)
        ASSERT_EQ(describe(read_cut(body, {cut}, cap).result), describe(run.result)) << cut;

    ChatStreamReader reader({}, cap);
    // Reaching the cap exactly is not yet too much: feed still asks for more, and the bytes beyond
    // the cap turn the answer to false.
    EXPECT_TRUE(reader.feed(std::string_view(body).substr(0, cap)));
    EXPECT_FALSE(reader.feed(std::string_view(body).substr(cap)));

    // A body exactly as large as the cap is whole; so is a plain reply. One larger is not.
    EXPECT_EQ(read_cut(body, {}, body.size()).result.status, Status::Complete);
    const std::string plain = FakeService::completion_body(q("Halo"));
    EXPECT_EQ(read_cut(plain, {}, plain.size()).result.status, Status::PlainReply);
    EXPECT_EQ(read_cut(plain, {}, plain.size() - 1).result.status, Status::TooLarge);
}

// The caller may end the transfer once the reader takes no more.
TEST(ChatStreamReader, FeedSaysWhenNothingMoreIsRead) {
    const struct {
        const char* name;
        std::string body;
        // The answer after one feed, without finish(). [DONE] and an error object settle the
        // result, and an HTML start can be neither events nor JSON. An unfinished JSON object
        // needs the rest of its bytes before it can be parsed.
        bool wants_more;
    } cases[] = {
        {"a chunk", chunk("A"), true},
        {"[DONE]", chunk("A") + kDone, false},
        {"an error object",
         R"(data: {"error":{"message":"m"}})"
         "\n\n",
         false},
        {"an HTML page", "<html>", false},
        {"a plain reply so far", "{\"choices\":", true},
    };
    for (const auto& c : cases) {
        ChatStreamReader reader;
        EXPECT_EQ(reader.feed(c.body), c.wants_more) << c.name;
    }
}

}  // namespace
