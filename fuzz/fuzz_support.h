#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <string>

// Shared by the fuzz targets: a private working folder, the Qt application object, input slicing
// and the check that turns a broken property into a crash libFuzzer records.
namespace fuzz {

// Makes a fresh folder the process's working directory once (every path of the program is relative
// to it), in RAM (/dev/shm) where there is one, and removes it at exit. Corpus and artifact paths
// given to the fuzzer must therefore be absolute.
void enter_private_workdir();

// A QGuiApplication on the offscreen platform, for the book writers (fonts, the PDF painter).
void ensure_gui_app();
// A QCoreApplication, for the rest.
void ensure_core_app();

QByteArray bytes(const uint8_t* data, size_t size);
// The input as text: UTF-8 decoded the way file and reply text is (invalid bytes become U+FFFD).
QString text(const uint8_t* data, size_t size);
// The input cut at every occurrence of `separator` (the ASCII record separator by default).
QStringList fields(const uint8_t* data, size_t size, char separator = '\x1e');

// Writes a whole file, creating its folder; aborts when that fails (the fuzzer's own fault).
void put_file(const QString& path, const QByteArray& bytes);
QByteArray get_file(const QString& path);

// Processor time used by the process since construction (all threads).
class CpuTimer {
  public:
    CpuTimer();
    qint64 milliseconds() const;

  private:
    qint64 start_;
};

[[noreturn]] void fail(const char* file, int line, const char* condition, const std::string& note);

}  // namespace fuzz

// A property that must hold for every input; a broken one is a finding.
#define FUZZ_CHECK(condition, note)                                                        \
    do {                                                                                   \
        if (!(condition)) ::fuzz::fail(__FILE__, __LINE__, #condition, std::string(note)); \
    } while (0)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
