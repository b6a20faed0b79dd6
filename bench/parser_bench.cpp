// Reply parsers over replies of about 1 MB: a service that answers garbage must not stall the
// worker. Each parse should stay far below a second and grow linearly with the reply.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <QString>

#include "bench_main.h"
#include "modules/generation/ai_parsers.h"

namespace {

constexpr qsizetype kMegabyte = 1 << 20;

QString repeat_to(const QString& unit, qsizetype size) {
    QString out;
    out.reserve(size + unit.size());
    while (out.size() < size) out += unit;
    return out;
}

// The requested format, over and over.
QString formatted_reply(qsizetype size) {
    return repeat_to(QStringLiteral("NICHE UTAMA: Keuangan Pribadi 💰\n\nSUB-NICHE:\n- Anggaran\n"
                                    "- Investasi\n- Utang\n\nTARGET AUDIENCE: Pekerja muda. Ingin "
                                    "menabung.\n\nSEO KEYWORDS: uang, tabungan, investasi, utang, "
                                    "anggaran\n\n"),
                     size);
}

// Blank and space-only lines with the only bullet at the very end: every line start is a place
// where the bullet pattern may begin, and each one sees the whole run of white space after it.
QString blank_lines_reply(qsizetype size) {
    return QStringLiteral("NICHE UTAMA: N\n") + repeat_to(QStringLiteral(" \n\n"), size) +
           QStringLiteral("- terakhir");
}

// One line without any line feed.
QString single_line_reply(qsizetype size) {
    return QStringLiteral("NICHE UTAMA: ") + repeat_to(QStringLiteral("kata "), size) +
           QStringLiteral("TARGET AUDIENCE: x");
}

// Prose: many short lines, none of them a bullet, so every line start is tried once.
QString prose_reply(qsizetype size) {
    return QStringLiteral("NICHE UTAMA: N\nTARGET AUDIENCE: ") +
           repeat_to(QStringLiteral("Pembaca sibuk 😴.\r\n"), size) +
           QStringLiteral("SEO KEYWORDS: k");
}

void run_niche(benchmark::State& state, const QString& reply) {
    for (auto _ : state)
        benchmark::DoNotOptimize(ai_parsers::parse_niche(reply, QStringLiteral("T")));
    state.SetBytesProcessed(state.iterations() * reply.size() * 2);
}

void BM_NicheFormatted(benchmark::State& state) { run_niche(state, formatted_reply(kMegabyte)); }
void BM_NicheBlankLines(benchmark::State& state) { run_niche(state, blank_lines_reply(kMegabyte)); }
void BM_NicheSingleLine(benchmark::State& state) { run_niche(state, single_line_reply(kMegabyte)); }
void BM_NicheProseLines(benchmark::State& state) { run_niche(state, prose_reply(state.range(0))); }

// For comparison: QRegularExpression::globalMatch walking every line start itself. The parser
// resumes after each white-space run instead, so it stays linear whatever the regex library does.
void BM_NaiveBulletScanBlankLines(benchmark::State& state) {
    static const QRegularExpression bullet(
        QStringLiteral(R"(^\s*[-•]\s*(.+?)$)"),
        QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::MultilineOption);
    const QString reply = blank_lines_reply(state.range(0));
    for (auto _ : state) {
        auto it = bullet.globalMatch(reply);
        int found = 0;
        while (it.hasNext() && found < 3) {
            it.next();
            ++found;
        }
        benchmark::DoNotOptimize(found);
    }
}
void BM_ParserBulletScanBlankLines(benchmark::State& state) {
    run_niche(state, blank_lines_reply(state.range(0)));
}

void BM_TableOfContents(benchmark::State& state) {
    const QString reply = repeat_to(
        QStringLiteral("Bab 12: Strategi: Langkah Awal 🚀\r\nBAB 3: lewat\r\nBab x\r\n"), kMegabyte);
    for (auto _ : state) benchmark::DoNotOptimize(ai_parsers::parse_table_of_contents(reply));
    state.SetBytesProcessed(state.iterations() * reply.size() * 2);
}

// Headings and blank lines only: no title ends the scan early.
void BM_Titles(benchmark::State& state) {
    const QString reply = repeat_to(QStringLiteral("## Judul ☕\r\n\r\n"), kMegabyte);
    for (auto _ : state) benchmark::DoNotOptimize(ai_parsers::parse_titles(reply, 10));
    state.SetBytesProcessed(state.iterations() * reply.size() * 2);
}

BENCHMARK(BM_NicheFormatted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NicheBlankLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NicheSingleLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NicheProseLines)
    ->RangeMultiplier(4)
    ->Range(64 << 10, 1 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NaiveBulletScanBlankLines)
    ->RangeMultiplier(2)
    ->Range(64 << 10, 1 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParserBulletScanBlankLines)
    ->RangeMultiplier(2)
    ->Range(64 << 10, 1 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableOfContents)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Titles)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return run_benchmarks<QCoreApplication>(argc, argv); }
