// Function and label discovery: recursive descent from the image's entry points
// through branches, jumps, calls and return points.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "image.h"

namespace recomp {

struct Function {
    uint32_t entry = 0;
    std::set<uint32_t> insns;   // reached as instructions of their own (not only as delay slots)
    std::set<uint32_t> labels;  // resume labels and in-function branch targets (entry excluded)
    std::string refusal;        // why the function is left to the interpreter (empty: translated)
};

struct Program {
    std::map<uint32_t, Function> functions;  // by entry address
};

struct DiscoverOptions {
    std::vector<uint32_t> entries;   // reset and exception vectors, given entries
    uint32_t max_insns = 8192;       // per function; a longer walk is cut off to the interpreter
    bool split_at_entries = false;   // game code: a function ends where another one begins
};

Program discover(const GuestImage& image, const DiscoverOptions& options);

}  // namespace recomp
