// A private folder per process for the fuzz entries whose parsers read files by path.
#pragma once
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzz_support {

// A project folder of its own (the licence marker ends the project search there),
// removed when the process ends.
struct FuzzFolder {
    std::filesystem::path path;
    FuzzFolder() : path(std::filesystem::temp_directory_path() / ("vt_fuzz_" + std::to_string(getpid()))) {
        std::filesystem::create_directories(path / "licenses");
        std::ofstream(path / "licenses" / "morvelant-LICENSE") << "fuzz\n";
    }
    ~FuzzFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

inline const std::filesystem::path& fuzz_folder() {
    static const FuzzFolder folder;
    return folder.path;
}

inline std::filesystem::path write_input(const char* name, const uint8_t* data, size_t size) {
    const auto path = fuzz_folder() / name;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                   std::streamsize(size));
    return path;
}

}  // namespace fuzz_support
