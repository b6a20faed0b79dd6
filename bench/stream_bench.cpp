// The stream reader over a 4,000-word chapter streamed as the service sends it: one
// chat.completion.chunk per token (about 6,900 events, with usage null in each), then the finish
// chunk, the usage chunk and [DONE]. What it costs per chunk must be negligible next to the
// network (a chapter arrives at about 50 chunks a second): goal well under 50 us per chunk.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <string>
#include <vector>

#include "bench_main.h"
#include "platform/chat_stream_reader.h"
#include "platform/json_io.h"

namespace {

constexpr int kWords = 4000;

struct Stream {
    std::string body;
    std::vector<std::string> events;  // each event's JSON, for the bare-parse comparison
    int chunks = 0;
};

std::string event_json(const std::string& content) {
    Json delta = Json::object();
    delta["content"] = content;
    Json choice = Json::object();
    choice["index"] = 0;
    choice["delta"] = std::move(delta);
    choice["logprobs"] = nullptr;
    choice["finish_reason"] = nullptr;
    Json chunk = Json::object();
    chunk["id"] = "chatcmpl-B9MHDbslfkBeAs8l4bebGdFOJ6PeG";
    chunk["object"] = "chat.completion.chunk";
    chunk["created"] = 1741570283;
    chunk["model"] = "nova-chat-1";
    chunk["system_fingerprint"] = "fp_06737a9306";
    chunk["choices"] = Json::array({std::move(choice)});
    chunk["usage"] = nullptr;
    chunk["obfuscation"] = "p9K3xT6w";
    return chunk.dump();
}

const Stream& chapter_stream() {
    static const Stream stream = [] {
        Stream s;
        // Words of a few tokens each, with a paragraph break now and then.
        const char* const tokens[] = {" Men", "abung",  " bukan",     " soal", " gaji", ",",
                                      " mel", "ainkan", " kebiasaan", ".",     "\n\n",  " 💰"};
        int words = 0;
        for (size_t i = 0; words < kWords; ++i) {
            const std::string token = tokens[i % std::size(tokens)];
            if (token.front() == ' ') ++words;
            s.events.push_back(event_json(token));
            s.body += "data: " + s.events.back() + "\n\n";
            ++s.chunks;
        }
        s.body +=
            R"(data: {"choices":[{"index":0,"delta":{},"finish_reason":"stop"}],"usage":null})"
            "\n\n"
            R"(data: {"choices":[],"usage":{"prompt_tokens":180,"completion_tokens":5300,"total_tokens":5480}})"
            "\n\n"
            "data: [DONE]\n\n";
        return s;
    }();
    return stream;
}

// The body in network reads of `read_size` bytes, each piece of text handed to a sink.
void BM_StreamReader(benchmark::State& state) {
    const Stream& stream = chapter_stream();
    const size_t read_size = size_t(state.range(0));
    qsizetype received = 0;
    for (auto _ : state) {
        ChatStreamReader reader([&received](const QString& piece) { received += piece.size(); });
        for (size_t at = 0; at < stream.body.size(); at += read_size)
            reader.feed(std::string_view(stream.body).substr(at, read_size));
        benchmark::DoNotOptimize(reader.finish());
    }
    benchmark::DoNotOptimize(received);
    state.SetItemsProcessed(state.iterations() * stream.chunks);
    state.SetBytesProcessed(state.iterations() * qint64(stream.body.size()));
    // Processor time per chunk, shown with its unit (such as 5.1u for 5.1 us).
    state.counters["per_chunk"] =
        benchmark::Counter(double(stream.chunks) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Only the JSON parse of every event, the least any reader does: the rest is the reader's own cost.
void BM_BareEventParse(benchmark::State& state) {
    const Stream& stream = chapter_stream();
    for (auto _ : state) {
        for (const std::string& event : stream.events) {
            auto doc = json_io::parse(
                QByteArray::fromRawData(event.data(), qsizetype(event.size())), nullptr);
            benchmark::DoNotOptimize(doc);
        }
    }
    state.SetItemsProcessed(state.iterations() * stream.chunks);
}

// A peer that sends a megabyte of blank lines in small reads before its first event: the start is
// scanned once, not again with every read (goal: linear, a few ms).
void BM_BlankStartInSmallReads(benchmark::State& state) {
    const std::string body = std::string(1 << 20, '\n') + "data: [DONE]\n\n";
    for (auto _ : state) {
        ChatStreamReader reader;
        for (size_t at = 0; at < body.size(); at += 16)
            reader.feed(std::string_view(body).substr(at, 16));
        benchmark::DoNotOptimize(reader.finish());
    }
    state.SetBytesProcessed(state.iterations() * qint64(body.size()));
}

BENCHMARK(BM_StreamReader)->Arg(1)->Arg(16)->Arg(1400)->Arg(16384)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareEventParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlankStartInSmallReads)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return run_benchmarks<QCoreApplication>(argc, argv); }
