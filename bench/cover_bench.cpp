// The EPUB's cover, drawn and compressed: most of an EPUB's making. BM_CoverPngQt is Qt's PNG
// writer (libpng: every filter tried on every row, strong compression), BM_CoverPngOurs the
// writer the books use (one filter, fast deflate), on the same 1600x2560 image; both give the same
// pixels, and the counters say how large each file is.

#include <QBuffer>
#include <QImageWriter>

#include "bench_main.h"
#include "modules/book_output/epub_cover.h"
#include "support/book_fixture.h"

namespace {

// The fixture book's cover: its 300-character title fills the title's box in small type.
QImage cover() {
    return cover_image(book_fixture::make_book().title, QStringLiteral("Rina Kusuma"));
}

void BM_CoverDraw(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(cover());
}

void BM_CoverPngQt(benchmark::State& state) {
    const QImage image = cover();
    qsizetype size = 0;
    for (auto _ : state) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        writer.write(image);
        size = png.size();
    }
    state.counters["KB"] = double(size) / 1024;
}

void BM_CoverPngOurs(benchmark::State& state) {
    const QImage image = cover();
    qsizetype size = 0;
    for (auto _ : state) {
        QByteArray png;
        encode_png(image, &png);
        size = png.size();
    }
    state.counters["KB"] = double(size) / 1024;
}

BENCHMARK(BM_CoverDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoverPngQt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoverPngOurs)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return run_benchmarks<QGuiApplication>(argc, argv); }
