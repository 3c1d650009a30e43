// What the HD store's tests share: the message a call throws, and a folder with a file
// beside a symbolic link to it and a second hard link of it.
#pragma once
#include <exception>
#include <filesystem>
#include <string>

#include "temp_dir.h"

namespace vt_test {

// The message of what the call throws; empty when it throws nothing.
template <class F>
std::string message_of(F&& call) {
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// <folder>/<name> holding the bytes, <name>-link to it and <name>-twin, its second name.
struct LinkedFile {
    TempDir dir;
    std::filesystem::path root{dir.path()};
    std::filesystem::path real, link, twin;
    LinkedFile(const std::string& name, const std::string& bytes)
        : real(root / name), link(root / (name + "-link")), twin(root / (name + "-twin")) {
        dir.write(name, bytes);
        std::filesystem::create_symlink(real, link);
        std::filesystem::create_hard_link(real, twin);
    }
};

}  // namespace vt_test
