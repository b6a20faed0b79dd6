// The stream reader: the body of a streamed reply as a broken peer or proxy may send it, arriving
// in pieces cut anywhere.
// Holds: the result does not depend on where the body was cut (in one piece, in pieces chosen from
// the input, byte by byte up to 1 KB); the pieces of text handed on make up the reply's text,
// which is whole UTF-16; an error text comes with, and only with, a failed status, and is short;
// a size cap keeps a prefix of the text, and a cap the body fits under changes nothing.

#include <algorithm>
#include <functional>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/chat_stream_reader.h"

namespace {

struct Run {
    ChatStreamResult result;
    QString streamed;
};

Run read_cut(std::string_view body, const std::vector<size_t>& cuts, size_t max_bytes) {
    Run run;
    ChatStreamReader reader([&run](const QString& piece) { run.streamed += piece; }, max_bytes);
    size_t at = 0;
    for (const size_t cut : cuts) {
        reader.feed(body.substr(at, cut - at));
        at = cut;
    }
    reader.feed(body.substr(at));
    run.result = reader.finish();
    return run;
}

bool same(const ChatStreamResult& a, const ChatStreamResult& b) {
    const ChatReply& x = a.reply;
    const ChatReply& y = b.reply;
    return a.status == b.status && a.error == b.error && a.skipped_events == b.skipped_events &&
           x.content == y.content && x.finish_reason == y.finish_reason &&
           x.total_tokens == y.total_tokens && x.prompt_tokens == y.prompt_tokens &&
           x.completion_tokens == y.completion_tokens && x.reasoning_tokens == y.reasoning_tokens;
}

bool failed(ChatStreamStatus status) {
    return status == ChatStreamStatus::NotAStream || status == ChatStreamStatus::ServiceError ||
           status == ChatStreamStatus::TooLarge;
}

void check_run(const Run& run, const char* how) {
    const ChatStreamResult& r = run.result;
    FUZZ_CHECK(run.streamed == r.reply.content.value_or(QString()),
               std::string(how) + ": the text handed on is not the reply's text");
    FUZZ_CHECK(QStringView(run.streamed).isValidUtf16(), "the text holds a lone surrogate");
    FUZZ_CHECK(failed(r.status) == !r.error.isEmpty(),
               std::string(how) + ": an error text without a failure, or the reverse");
    FUZZ_CHECK(r.error.size() < 4000, "an error text of " + std::to_string(r.error.size()));
    FUZZ_CHECK(r.complete() == (r.status == ChatStreamStatus::Complete ||
                                r.status == ChatStreamStatus::PlainReply),
               "complete() disagrees with the status");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const size_t no_cap = ChatStreamReader::kDefaultMaxBytes;

    const Run whole = read_cut(body, {}, no_cap);
    check_run(whole, "in one piece");

    // Cut points drawn from the input itself, so that each input is read the same way each time.
    size_t state = std::hash<std::string_view>{}(body);
    auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return size_t(state >> 17);
    };
    std::vector<size_t> cuts;
    if (size > 0) {
        const size_t n = 1 + next() % 8;
        for (size_t i = 0; i < n; ++i) cuts.push_back(next() % (size + 1));
        std::sort(cuts.begin(), cuts.end());
    }
    const Run pieces = read_cut(body, cuts, no_cap);
    check_run(pieces, "in pieces");
    FUZZ_CHECK(same(pieces.result, whole.result), "pieces give another result than one piece");
    FUZZ_CHECK(pieces.streamed == whole.streamed, "pieces hand on other text than one piece");

    // Byte by byte for the short inputs only: a read per byte of a long one costs more than the
    // rest of the run, and the pieces above already cut it at points drawn from the input.
    if (size > 1 && size <= 1024) {
        std::vector<size_t> every_byte(size - 1);
        for (size_t i = 0; i < every_byte.size(); ++i) every_byte[i] = i + 1;
        const Run bytewise = read_cut(body, every_byte, no_cap);
        FUZZ_CHECK(same(bytewise.result, whole.result), "byte by byte gives another result");
    }

    // Under a cap the reader reads a prefix of the body, so its text is a prefix of the text.
    const size_t cap = size == 0 ? 0 : next() % (size + 1);
    const Run capped = read_cut(body, cuts, cap);
    check_run(capped, "under a cap");
    FUZZ_CHECK(whole.streamed.startsWith(capped.streamed), "a cap changed the text received");
    if (cap == size)
        FUZZ_CHECK(same(capped.result, whole.result), "a cap the body fits under changed it");
    return 0;
}
