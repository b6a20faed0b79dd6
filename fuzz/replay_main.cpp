// Runs a fuzz target over files and folders of inputs without libFuzzer: the test command's
// regression check of every corpus, built with the suite's own compiler and sanitizers. Each input
// has a time limit, so a writer that hangs fails the check instead of the whole run.

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size);

namespace {

constexpr unsigned kSecondsPerInput = 120;
const char* g_current = "";

void on_alarm(int) {
    const char prefix[] = "\nreplay: input took too long: ";
    (void)!write(2, prefix, sizeof prefix - 1);
    (void)!write(2, g_current, std::char_traits<char>::length(g_current));
    (void)!write(2, "\n", 1);
    std::abort();
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        const fs::path arg = fs::absolute(argv[i]);
        if (fs::is_directory(arg)) {
            for (const auto& entry : fs::recursive_directory_iterator(arg))
                if (entry.is_regular_file()) inputs.push_back(entry.path().string());
        } else if (fs::is_regular_file(arg)) {
            inputs.push_back(arg.string());
        } else {
            std::fprintf(stderr, "replay: no such file or folder: %s\n", argv[i]);
            return 2;
        }
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "replay: no inputs\n");
        return 2;
    }
    std::sort(inputs.begin(), inputs.end());
    std::signal(SIGALRM, on_alarm);
    for (const std::string& path : inputs) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                               std::istreambuf_iterator<char>());
        g_current = path.c_str();
        std::fprintf(stderr, "replay: %s\n", path.c_str());
        alarm(kSecondsPerInput);
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        alarm(0);
    }
    std::printf("%zu inputs replayed, every property held\n", inputs.size());
    return 0;
}
