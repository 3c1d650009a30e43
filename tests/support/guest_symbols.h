// The symbol list of a guest fixture ("address type name" lines of nm) as a map.
#pragma once
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace vt_test {

inline std::map<std::string, uint32_t> read_guest_symbols(const std::string& path) {
    std::map<std::string, uint32_t> t;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string addr, type, name;
        if (fields >> addr >> type >> name) t[name] = uint32_t(std::stoull(addr, nullptr, 16));
    }
    return t;
}

}  // namespace vt_test
