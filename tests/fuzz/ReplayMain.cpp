// Runs a fuzz target on every file of the directories given, as libFuzzer
// would run it on its corpus, so that the seeds and every kept finding are
// replayed by ctest in every build, with no fuzzing runtime. A failed check
// aborts; the file being run is named on standard error first.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
#ifdef D88_REPLAY_INITIALIZE
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
#endif

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "Usage: %s DIRECTORY...\n", argc > 0 ? argv[0] : "replay");
        return 1;
    }
#ifdef D88_REPLAY_INITIALIZE
    LLVMFuzzerInitialize(&argc, &argv);
#endif
    namespace fs = std::filesystem;
    int replayed = 0;
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        std::vector<fs::path> files;
        for (fs::directory_iterator it(argv[i], error), end; !error && it != end; it.increment(error)) {
            if (it->is_regular_file()) files.push_back(it->path());
        }
        if (error) {
            std::fprintf(stderr, "%s: %s\n", argv[i], error.message().c_str());
            return 1;
        }
        if (files.empty()) {
            std::fprintf(stderr, "%s: no file to replay\n", argv[i]);
            return 1;
        }
        for (const fs::path& file : files) {
            std::fprintf(stderr, "replaying %s\n", file.string().c_str());
            std::ifstream in(file, std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "%s: cannot open\n", file.string().c_str());
                return 1;
            }
            std::vector<char> bytes(static_cast<std::size_t>(fs::file_size(file)));
            if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
                std::fprintf(stderr, "%s: cannot read\n", file.string().c_str());
                return 1;
            }
            // An empty file still passes a valid pointer, as libFuzzer does.
            static const std::uint8_t none = 0;
            LLVMFuzzerTestOneInput(bytes.empty() ? &none : reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                   bytes.size());
            ++replayed;
        }
    }
    std::fprintf(stderr, "%d inputs replayed\n", replayed);
    return 0;
}
