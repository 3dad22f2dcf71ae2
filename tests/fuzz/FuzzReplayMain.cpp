// Runs a fuzz target over given inputs (files, or folders of files) once each,
// for builds without libFuzzer. Options that start with '-' are libFuzzer's
// and are ignored.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Gathers the inputs argument by argument, expanding a folder into its regular files in the
// directory iterator's order, which is not sorted. Each file's whole contents go to the target
// once through runFile, and main counts each file run. A file that cannot be opened ends the run
// with status 1 at once.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

// Returns false only when the file cannot be opened.
bool runFile(const std::filesystem::path &path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    int inputs = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // An empty argument is not treated as an option and goes on as a path.
        if (!argument.empty() && argument.front() == '-')
            continue;
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(argument)) {
            for (const auto &entry : std::filesystem::directory_iterator(argument))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
        } else {
            // A path that does not exist is kept here, so runFile fails on it and the run ends.
            files.push_back(argument);
        }
        for (const auto &file : files) {
            if (!runFile(file)) {
                std::fprintf(stderr, "cannot read %s\n", file.c_str());
                return 1;
            }
            ++inputs;
        }
    }
    std::printf("ran %d inputs\n", inputs);
    // Only options or empty folders leave the count at zero, which fails the run.
    return inputs > 0 ? 0 : 1;
}
