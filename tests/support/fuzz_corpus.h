// The seed corpus of a libFuzzer program (tests/fuzz/corpus/<name>), for the test
// programs that drive their fuzz entries over it, so that every input a fuzzer found
// stays a regression case of the normal suite.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace vt_test {

// Each seed by its file name; an empty map when the folder is missing.
inline std::map<std::string, std::vector<uint8_t>> fuzz_corpus(const std::string& name) {
    std::map<std::string, std::vector<uint8_t>> seeds;
    std::error_code ec;
    const auto folder = std::filesystem::path(VT_SOURCE_DIR) / "tests/fuzz/corpus" / name;
    for (const auto& file : std::filesystem::directory_iterator(folder, ec)) {
        std::ifstream in(file.path(), std::ios::binary);
        seeds[file.path().filename().string()] = {std::istreambuf_iterator<char>(in), {}};
    }
    return seeds;
}

}  // namespace vt_test
