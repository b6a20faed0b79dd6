// What the engine adds to one chat completion, next to a bare libcurl POST with a reused handle
// against the same local fake service in the same run. The goal: well under 1 ms extra per request,
// with the connection reused between requests.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <QCoreApplication>
#include <memory>

#include "bench_main.h"
#include "config/settings.h"
#include "modules/generation/ai_engine.h"
#include "platform/chat_client.h"
#include "support/fake_service.h"
#include "support/memory_credential_store.h"
#include "support/temp_workdir.h"

namespace {

const QString kKey = QStringLiteral("sk-bench-0123456789abcdefghijkl");

// One fake service and one engine for the whole run, as the application has.
struct World {
    // Members are built top to bottom and destroyed in reverse, so credentials exists before
    // settings is handed it, and engine goes away before the settings and the service it was set
    // up with.
    TempWorkdir workdir;
    FakeService service;
    MemoryCredentialStore credentials;
    Settings settings{credentials};
    // Held by pointer so that construction can wait until the constructor body has stored the base
    // URL and the key in settings.
    std::unique_ptr<AIEngine> engine;

    explicit World(int reply_chars) {
        service.set_default_text(QString(reply_chars, QLatin1Char('x')));
        settings.set(QStringLiteral("api_base_url"), service.base_url().toStdString());
        settings.set(QStringLiteral("openai_api_key"), kKey.toStdString());
        engine = std::make_unique<AIEngine>(settings);
    }
};

// Worlds are keyed by reply length and kept until the program exits. The bare and the engine
// benchmark with argument 200 therefore share one service, while 20000 gets its own. The first
// call for a length pays for the setup, so callers fetch the world before their timed loop.
World& world(int reply_chars) {
    static std::map<int, std::unique_ptr<World>> worlds;
    auto& w = worlds[reply_chars];
    if (!w) w = std::make_unique<World>(reply_chars);
    return *w;
}

const QString kPrompt = QStringLiteral("Buatkan ringkasan singkat untuk bab berikut. ") +
                        QString(2000, QLatin1Char('k'));

// libcurl may call this several times per reply, one piece each. Returning anything but the full
// byte count makes the transfer fail.
size_t append_body(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// The floor: the same request bytes and headers over one reused easy handle, no parsing.
void BM_BareCurlPost(benchmark::State& state) {
    World& w = world(int(state.range(0)));
    ChatRequest request;
    request.model = QStringLiteral("gpt-4o-mini");
    request.messages.push_back({QStringLiteral("user"), kPrompt});
    request.max_tokens = 800;
    request.temperature = 0.5;
    const std::string body = chat_request_body(request);
    const std::string url =
        (w.service.base_url() + QStringLiteral("/chat/completions")).toStdString();
    const std::string auth = "Authorization: Bearer " + kKey.toStdString();

    CURL* easy = curl_easy_init();
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, auth.c_str());
    headers = curl_slist_append(headers, "Content-Type: application/json");
    // A header name with no value stops libcurl from adding its own "Expect: 100-continue", which
    // could hold back the body while it waits for the server's go-ahead.
    headers = curl_slist_append(headers, "Expect:");
    std::string reply;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    // libcurl keeps this pointer without copying the bytes, so body must stay unchanged until the
    // last transfer.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &append_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &reply);
    for (auto _ : state) {
        // append_body only adds, so without this the replies of all iterations would pile up.
        reply.clear();
        if (curl_easy_perform(easy) != CURLE_OK) {
            state.SkipWithError("bare POST failed");
            break;
        }
        benchmark::DoNotOptimize(reply.data());
    }
    // Reached after a failed transfer too, since the loop breaks instead of returning. The list
    // must outlive the last transfer that uses it.
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
}

void BM_EngineGenerateCompletion(benchmark::State& state) {
    World& w = world(int(state.range(0)));
    for (auto _ : state) {
        std::optional<QString> text = w.engine->generate_completion(kPrompt, 800, 0.5);
        if (!text) {
            state.SkipWithError("completion failed");
            break;
        }
        benchmark::DoNotOptimize(text->constData());
    }
}

void BM_SequentialRequestsReuseTheConnection(benchmark::State& state) {
    World& w = world(int(state.range(0)));
    for (auto _ : state) {
        // Leaves only this iteration's ten requests in the record that is counted below.
        w.service.clear_requests();
        for (int i = 0; i < 10; ++i) w.engine->generate_completion(kPrompt, 800, 0.5);
        const auto sent = w.service.requests();
        // Counts changes of client port between neighbouring requests: ten from one port give 1,
        // four from one port and then six from another give 2.
        int connections = 1;
        for (size_t i = 1; i < sent.size(); ++i)
            connections += sent[i].remote_port != sent[i - 1].remote_port ? 1 : 0;
        state.counters["connections_per_10"] = connections;
    }
}

// A short reply and a chapter-sized one (about 3 000 words).
BENCHMARK(BM_BareCurlPost)->Arg(200)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineGenerateCompletion)->Arg(200)->Arg(20000)->Unit(benchmark::kMicrosecond);
// One iteration is ten requests, so the reported time is for all ten.
BENCHMARK(BM_SequentialRequestsReuseTheConnection)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return run_benchmarks<QCoreApplication>(argc, argv); }
