/*
 * Parses a cue sheet into a list of files and a list of tracks, then answers questions about them.
 * parse_line() handles one line at a time and carries the current track between lines in a
 * ParserState. The order of lines matters: TRACK, PREGAP and INDEX 00 only fill the pending track,
 * INDEX 01 records it against the latest file, and FILE drops whatever is pending. Lines that
 * match no command are skipped without an error. File names are resolved against the sheet's
 * folder while parsing, so a file's exists flag reflects that moment.
 */
#include "devices/disc/cue_sheet.h"

#include <cstring>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Changes ASCII letters only, whatever the locale. Other bytes, such as those of UTF-8 names, stay
// as they are, and the length never changes, so a position in the upper-cased line also fits the
// original.
char upper_byte(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }

std::string upper_copy(const std::string& s) {
    std::string u = s;
    for (char& c : u) c = upper_byte(c);
    return u;
}

bool equal_no_case(const std::string& a, const std::string& b) {
    return a.size() == b.size() && upper_copy(a) == upper_copy(b);
}

/* Left-to-right reader of one upper-cased line, in the manner of a scanf pattern. Numbers
 * are bounded so that no field can overflow. */
class LineScanner {
public:
    explicit LineScanner(const std::string& line) : s_(line) {}

    void skip_blanks() { while (pos_ < s_.size() && is_blank(s_[pos_])) ++pos_; }

    // Blanks before the literal are optional and nothing is required after it, so INDEX01 reads as
    // INDEX followed by 1. A failed match may still have moved past the blanks.
    bool word(const char* literal) {
        skip_blanks();
        const size_t n = std::strlen(literal);
        if (s_.compare(pos_, n, literal) != 0) return false;
        pos_ += n;
        return true;
    }

    bool integer(int* out) {
        skip_blanks();
        size_t p = pos_;
        bool negative = false;
        if (p < s_.size() && (s_[p] == '-' || s_[p] == '+')) negative = s_[p++] == '-';
        const size_t digits_at = p;
        long long value = 0;
        while (p < s_.size() && s_[p] >= '0' && s_[p] <= '9') {
            // Nine digits reach at most 999,999,999, which fits an int.
            if (p - digits_at >= 9) return false;  // more than nine digits: no sane field
            value = value * 10 + (s_[p] - '0');
            ++p;
        }
        if (p == digits_at) return false;
        pos_ = p;
        *out = static_cast<int>(negative ? -value : value);
        return true;
    }

    // Takes at most max characters; the rest of a longer word stays unread.
    bool token(std::string* out, size_t max) {
        skip_blanks();
        size_t p = pos_;
        while (p < s_.size() && !is_blank(s_[p]) && p - pos_ < max) ++p;
        if (p == pos_) return false;
        *out = s_.substr(pos_, p - pos_);
        pos_ = p;
        return true;
    }

    bool literal_char(char c) {
        if (pos_ < s_.size() && s_[pos_] == c) { ++pos_; return true; }
        return false;
    }

    // integer() skips leading blanks but literal_char() does not, so "00: 02:00" is accepted and
    // "00 :02:00" is not.
    bool time(int32_t* frames) {
        int mm = 0, ss = 0, ff = 0;
        if (!integer(&mm) || !literal_char(':') || !integer(&ss) || !literal_char(':') || !integer(&ff))
            return false;
        return cue_time_frames(mm, ss, ff, frames);
    }

private:
    // A reference, so the line must outlive the scanner.
    const std::string& s_;
    size_t pos_ = 0;
};

/* The first word after the blanks, when it is FILE followed by a blank, a quote or the end:
 * the position just past the word; npos otherwise. A title or remark that merely contains
 * the letters is no FILE command. */
size_t file_command_end(const std::string& upper) {
    size_t p = 0;
    while (p < upper.size() && is_blank(upper[p])) ++p;
    if (upper.compare(p, 4, "FILE") != 0) return std::string::npos;
    p += 4;
    if (p < upper.size() && !is_blank(upper[p]) && upper[p] != '"') return std::string::npos;
    return p;
}

std::string next_word(const std::string& s, size_t* pos) {
    size_t p = *pos;
    while (p < s.size() && is_blank(s[p])) ++p;
    const size_t start = p;
    while (p < s.size() && !is_blank(s[p])) ++p;
    *pos = p;
    return s.substr(start, p - start);
}

/* Name and type of a FILE line, from the character after the word. */
bool parse_file_line(const std::string& line, size_t after, std::string* name, std::string* type) {
    // A quoted name may contain blanks. Without a quote the name ends at the first blank.
    const size_t quote = line.find('"', after);
    size_t rest;
    if (quote != std::string::npos) {
        const size_t close = line.find('"', quote + 1);
        if (close == std::string::npos || close == quote + 1) return false;
        *name = line.substr(quote + 1, close - quote - 1);
        rest = close + 1;
    } else {
        rest = after;
        *name = next_word(line, &rest);
        if (name->empty()) return false;
    }
    *type = next_word(line, &rest);
    return true;
}

// MODE1/2352 gives 2352. A type with no slash or with another size gives 0, which
// detect_raw_sectors() takes as not declared.
int32_t declared_sector_size(const std::string& type, bool audio) {
    if (audio) return 2352;
    const size_t slash = type.find('/');
    if (slash == std::string::npos) return 0;
    int size = 0;
    // Stopping once size reaches 100,000 keeps a long row of digits from overflowing.
    for (size_t p = slash + 1; p < type.size() && type[p] >= '0' && type[p] <= '9' && size < 100000; ++p)
        size = size * 10 + (type[p] - '0');
    return (size == 2048 || size == 2336 || size == 2352) ? size : 0;
}

struct ParserState {
    int track = -1;          // the current track's number, -1 for none
    int postgap_target = -1; // the number of the last recorded track, while POSTGAP may follow
    cue_track pending;       // what the current track's lines have said so far

    // Leaves audio, mode1 and sector_size alone, because the TRACK branch sets them just before it
    // calls this. Clearing postgap_target stops a later POSTGAP from reaching back to the previous
    // track.
    void reset_track() {
        pending.has_index00 = 0;
        pending.index00 = 0;
        pending.pregap = 0;
        postgap_target = -1;
    }
};

void parse_line(const std::string& line, const fs::path& folder, ParserState& st, cue_sheet& sheet) {
    const std::string upper = upper_copy(line);
    const size_t after_file = file_command_end(upper);
    if (after_file != std::string::npos) {
        std::string name, type;
        if (parse_file_line(line, after_file, &name, &type)) {
            // The file is listed even when it is missing or not binary, so that cue_is_playable()
            // can refuse the sheet.
            cue_file f;
            f.name = name;
            f.path = resolve_track_file_path(folder, name);
            f.binary = equal_no_case(type, "BINARY");
            std::error_code ec;
            f.exists = fs::exists(f.path, ec) && !fs::is_directory(f.path, ec);
            sheet.files.push_back(std::move(f));
        }
        // Happens even if the name could not be read; INDEX lines are then ignored until the next
        // TRACK.
        st.track = -1;
        st.reset_track();
        return;
    }

    int number = 0;
    std::string type;
    int32_t frames = 0;
    {
        // Each command gets a new scanner, since a failed attempt leaves the old one part-way
        // along the line.
        LineScanner sc(upper);
        if (sc.word("TRACK") && sc.integer(&number) && sc.token(&type, 31)) {
            st.track = number;
            st.pending.audio = type.find("AUDIO") != std::string::npos;
            st.pending.mode1 = type.rfind("MODE1", 0) == 0;
            st.pending.sector_size = declared_sector_size(type, st.pending.audio);
            st.reset_track();
            return;
        }
    }
    {
        LineScanner sc(upper);
        if (sc.word("PREGAP") && sc.time(&frames)) {
            // Counts only between a TRACK line and its INDEX 01, as recording the track sets the
            // number back to -1.
            if (st.track > 0) st.pending.pregap = frames;
            return;
        }
    }
    {
        LineScanner sc(upper);
        if (sc.word("POSTGAP") && sc.time(&frames)) {
            // POSTGAP follows INDEX 01, when the track is already in the list, so it is written
            // there instead of into pending.
            if (st.postgap_target >= 0 && !sheet.tracks.empty() &&
                sheet.tracks.back().number == st.postgap_target)
                sheet.tracks.back().postgap = frames;
            return;
        }
    }
    {
        LineScanner sc(upper);
        int index = 0;
        if (sc.word("INDEX") && sc.integer(&index) && sc.time(&frames)) {
            if (st.track <= 0 || sheet.files.empty()) return;
            if (index == 0) {
                st.pending.index00 = frames;
                st.pending.has_index00 = 1;
            } else if (index == 1) {
                // A copy, so later lines cannot alter the recorded track through pending.
                cue_track t = st.pending;
                t.number = st.track;
                // Cannot wrap: an INDEX line with no file before it has already returned.
                t.file_index = sheet.files.size() - 1;
                t.index01 = frames;
                t.postgap = 0;
                sheet.tracks.push_back(t);
                st.postgap_target = st.track;
                // Ignores INDEX 02 and up, and keeps a second INDEX 01 from recording the track
                // twice.
                st.track = -1;
            }
        }
    }
}

}  // namespace

bool cue_time_frames(int minutes, int seconds, int frames, int32_t* out) {
    // A second has 75 frames and a minute 4,500, so 02:03:04 is 9,000 + 225 + 4 = 9,229. Out of
    // range values leave out untouched.
    if (minutes < 0 || minutes > 99 || seconds < 0 || seconds > 59 || frames < 0 || frames > 74)
        return false;
    *out = minutes * 4500 + seconds * 75 + frames;
    return true;
}

cue_sheet parse_cue_text(std::istream& text, const fs::path& folder) {
    cue_sheet sheet;
    sheet.read = 1;
    ParserState st;
    std::string line;
    while (std::getline(text, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        parse_line(line, folder, st, sheet);
    }
    return sheet;
}

cue_sheet parse_cue_sheet(const fs::path& path) {
    std::ifstream in(path);
    // A sheet that cannot be opened comes back without files, which cue_is_playable() refuses.
    if (!in) return cue_sheet{};
    return parse_cue_text(in, path.parent_path());
}

bool cue_is_playable(const cue_sheet& sheet) {
    if (!sheet.read || sheet.files.empty()) return false;
    for (const cue_file& f : sheet.files)
        if (!f.binary || !f.exists) return false;
    return true;
}

bool cue_has_non_binary_file(const cue_sheet& sheet) {
    for (const cue_file& f : sheet.files)
        if (!f.binary) return true;
    return false;
}

// Also returns 0 when no data track is found, so a caller must check that files is not empty
// before using the index.
size_t cue_first_data_file(const cue_sheet& sheet) {
    for (const cue_track& t : sheet.tracks)
        if (!t.audio && t.file_index < sheet.files.size()) return static_cast<size_t>(t.file_index);
    return 0;
}

bool path_has_extension(const fs::path& path, const char* extension) {
    const std::string name = path.filename().string();
    if (name == "." || name == "..") return false;
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    // The compared part includes the dot, so extension must too: "game.v2.CUE" matches ".cue".
    return equal_no_case(name.substr(dot), extension);
}

// Accepts backslashes and names whose case differs from the one on disk. If nothing matches, the
// plain joined path is returned, and the caller finds that it does not exist.
fs::path resolve_track_file_path(const fs::path& folder, const std::string& name) {
    std::string n = name;
    for (char& c : n)
        if (c == '\\') c = '/';
    // Names such as C:/ or //server are used as they stand instead of being put under folder.
    const bool drive = n.size() >= 3 && ((n[0] >= 'A' && n[0] <= 'Z') || (n[0] >= 'a' && n[0] <= 'z')) &&
                       n[1] == ':' && n[2] == '/';
    const bool network = n.size() >= 2 && n[0] == '/' && n[1] == '/';
    const fs::path joined = (drive || network) ? fs::path(n) : folder / n;

    std::error_code ec;
    // symlink_status does not follow links, so a link counts as found even if its target is
    // missing.
    if (fs::exists(fs::symlink_status(joined, ec))) return joined;

    const fs::path parent = joined.parent_path();
    if (fs::is_directory(parent, ec)) {
        // Only the last component is compared without case; the folders before it must exist as
        // spelled. If several entries match, the first one listed wins.
        const std::string wanted = upper_copy(joined.filename().string());
        fs::directory_iterator it(parent, ec), end;
        for (; !ec && it != end; it.increment(ec))
            if (upper_copy(it->path().filename().string()) == wanted) return it->path();
    }
    return joined;
}

// Returns false, with raw untouched, for declared sizes of 2336 and -1. Another nonzero size
// decides by itself, and only 0 makes it look at the data.
bool detect_raw_sectors(std::istream& stream, uint64_t size, int32_t declared, bool* raw) {
    if (declared == 2336 || declared == -1) return false;
    if (declared != 0) {
        *raw = declared == 2352;
        return true;
    }
    static const unsigned char sync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    unsigned char head[12] = {};
    // A stream left at its end or in a failed state would refuse the seek.
    stream.clear();
    stream.seekg(0);
    stream.read(reinterpret_cast<char*>(head), sizeof head);
    const bool complete = stream.gcount() == static_cast<std::streamsize>(sizeof head);
    // Keeps a short read from leaving the caller's stream failed. With fewer than 12 bytes read,
    // the size decides instead: a multiple of 2352 counts as raw.
    stream.clear();
    *raw = complete ? std::memcmp(head, sync, sizeof sync) == 0 : size % 2352 == 0;
    return true;
}
