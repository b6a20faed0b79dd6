// A router's model list of 100,000 ids: read (parsed, de-duplicated, cut at 5,000 ids) and put in
// the model box's order, as the key check and the Settings tab's button do it (goal: under
// 100 ms in all), and the same list fetched from the local fake service.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_main.h"
#include "platform/model_list.h"
#include "support/fake_service.h"

namespace {

// Ids that repeat (a router lists one model under several providers) and carry shut-down dates.
std::string list_body(int count, int distinct = 70'000) {
    std::string body = R"({"object":"list","data":[)";
    for (int i = 0; i < count; ++i) {
        if (i) body += ',';
        body += R"({"id":"nova-provider-)" + std::to_string(i % distinct) +
                R"(/chat-model","object":"model","owned_by":"nova","shutdown_date":)" +
                (i % 3 == 0 ? std::string("\"2027-03-01\"") : std::string("null")) + "}";
    }
    return body + "]}";
}

// range(1) distinct ids: past 5,000 the reader stops there; below, it reads every entry.
void BM_ReadModelList(benchmark::State& state) {
    const std::string body = list_body(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        const auto list = model_list::read_list(body);
        const QStringList shown = model_list::chat_models_first(list->ids, {});
        benchmark::DoNotOptimize(shown.size());
    }
    state.counters["bytes"] = double(body.size());
}
BENCHMARK(BM_ReadModelList)
    ->Args({100'000, 70'000})
    ->Args({100'000, 3'000})
    ->Unit(benchmark::kMillisecond);

void BM_FetchModelList(benchmark::State& state) {
    FakeService service;
    service.answer_models(
        FakeService::Answer::with(200, list_body(int(state.range(0)), int(state.range(1)))));
    for (auto _ : state) {
        const auto list = model_list::fetch(service.base_url(), QStringLiteral("nv-key"));
        const QStringList shown = model_list::chat_models_first(list.ids, {});
        benchmark::DoNotOptimize(shown.size());
    }
}
BENCHMARK(BM_FetchModelList)
    ->Args({100'000, 70'000})
    ->Args({100'000, 3'000})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return run_benchmarks<QCoreApplication>(argc, argv); }
