// presented.csv and marks.csv: the pictures a recording showed and the ones the player
// marked, one line each.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "game/capsule/files/capsule_files.h"

namespace vantorque::capsule {
namespace {

// Writes picture lists as CSV text and reads the presented list back strictly. The decoder checks
// the header, cuts the text into lines, has read_line parse each one and then compares it with the
// line before. This header is the part both accepted forms share; the micros column after it is
// optional when reading, though the encoder always writes it.
constexpr std::string_view kHeader = "sequence,frame,kind,alpha,width,height";

// One line without its "\n"; false when any field is off.
bool read_line(std::string line, bool micros_column, PresentedPicture& p) {
    unsigned sequence = 0, frame = 0, kind = 0, width = 0, height = 0;
    unsigned long long micros = 0;
    double alpha = 0;
    // Stays -1 unless sscanf gets as far as %n, which it does not count among the fields it
    // returns.
    int used = -1;
    if (micros_column) {
        // The micros field alone: at most 19 digits, so that it fits 64 bits.
        const size_t comma = line.rfind(',');
        if (comma == std::string::npos) return false;
        const std::string digits = line.substr(comma + 1);
        if (digits.empty() || digits.size() > 19 || digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        if (std::sscanf(line.c_str(), "%u,%u,%u,%lf,%u,%u,%llu%n", &sequence, &frame, &kind, &alpha, &width, &height,
                        &micros, &used) != 7)
            return false;
    } else if (std::sscanf(line.c_str(), "%u,%u,%u,%lf,%u,%u%n", &sequence, &frame, &kind, &alpha, &width, &height,
                           &used) != 6) {
        return false;
    }
    // The parsed length must be the whole line, so text after the last field is refused. The alpha
    // test is written as a negation so that NaN fails it, and the sizes are checked before they
    // are narrowed to 16 bits.
    if (used < 0 || size_t(used) != line.size() || kind > 1 || !(alpha >= 0 && alpha <= 1) || width > 65535 ||
        height > 65535)
        return false;
    p = PresentedPicture{sequence, frame, float(alpha), uint16_t(width), uint16_t(height), uint8_t(kind), micros};
    return true;
}

}  // namespace

std::string encode_presented(const std::vector<PresentedPicture>& pictures) {
    std::string out = "sequence,frame,kind,alpha,width,height,micros\n";
    char line[160];
    for (const PresentedPicture& p : pictures) {
        // Nine significant digits bring a float back to the same value.
        std::snprintf(line, sizeof line, "%u,%u,%u,%.9g,%u,%u,%llu\n", p.sequence, p.frame, unsigned(p.kind),
                      double(p.alpha), unsigned(p.width), unsigned(p.height), (unsigned long long)p.micros);
        out += line;
    }
    return out;
}

bool decode_presented(std::span<const uint8_t> bytes, std::vector<PresentedPicture>& pictures) {
    pictures.clear();
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // A NUL inside would end sscanf's view of a line early.
    if (text.find('\0') != std::string_view::npos || text.substr(0, kHeader.size()) != kHeader) return false;
    size_t at = kHeader.size();
    bool micros_column = false;
    if (text.substr(at, 7) == ",micros") {
        micros_column = true;
        at += 7;
    }
    // At the very end of the text substr gives an empty view, so a header without its newline
    // fails here.
    if (text.substr(at, 1) != "\n") return false;
    ++at;
    std::vector<PresentedPicture> out;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        // The last line needs its newline as well; a file cut off in mid-line is refused whole.
        if (end == std::string_view::npos) return false;
        PresentedPicture p;
        if (!read_line(std::string(text.substr(at, end - at)), micros_column, p)) return false;
        // Sequence numbers must rise strictly, while frame and micros may repeat. Without the
        // micros column every value is 0 and that test passes.
        if (!out.empty() && (p.sequence <= out.back().sequence || p.frame < out.back().frame ||
                             p.micros < out.back().micros))
            return false;
        out.push_back(p);
        at = end + 1;
    }
    pictures.swap(out);
    return true;
}

std::string encode_marks(const std::vector<Mark>& marks) {
    std::string out = "mark,frame,picture,width,height\n";
    char line[128];
    for (size_t i = 0; i < marks.size(); ++i) {
        const Mark& m = marks[i];
        // The first column is the mark's index in the list. The picture number is printed signed,
        // so that a mark without one can show as -1.
        std::snprintf(line, sizeof line, "%zu,%u,%lld,%u,%u\n", i, m.frame, (long long)m.picture, m.width, m.height);
        out += line;
    }
    return out;
}

}  // namespace vantorque::capsule
