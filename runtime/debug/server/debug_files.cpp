/*
 * Confines the files that debug commands name to one output folder under the data path. A path is
 * first checked as text, then the output folder itself is checked, and only then is the file
 * opened, its parent looked up or a chain of folders made. The text check can't see links, so the
 * platform calls deal with those and report them separately from ordinary failures. Errors are
 * constant strings fit for a reply, and null means no refusal.
 */
#include "debug/server/debug_files.h"

#include <cstring>
#include <string>

#include "core/report/report_paths.h"
#include "platform/confined_file.h"

namespace debug_detail {

const char* debug_output_folder() {
    static char folder[REPORT_PATH_MAX];
    return data_path("debug", folder, sizeof folder);
}

// Looks at the text only and touches no file. Returns null when the path is acceptable, otherwise
// the message.
const char* debug_path_refusal(const char* given) {
    if (!given || !*given || given[0] == '/') return kOutsideFolder;
    for (const char* p = given; *p; ++p) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, fall below
        // 0x20 and get UTF-8 names refused.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7F || c == '\\' || c == '"') return kOutsideFolder;
    }
    for (const char* part = given; part;) {
        const char* slash = std::strchr(part, '/');
        const size_t n = slash ? size_t(slash - part) : std::strlen(part);
        // Compares whole elements, so `a/../b` is refused while `a..b` and `...` pass. Empty and
        // `.` elements pass too, as they don't leave the folder.
        if (n == 2 && part[0] == '.' && part[1] == '.') return kOutsideFolder;
        part = slash ? slash + 1 : nullptr;
    }
    return nullptr;
}

// The caller owns the returned file and must close it. On null, *error holds the reason; on
// success it is null.
FILE* debug_file_open(const char* given, const char* mode, const char** error) {
    if ((*error = debug_path_refusal(given))) return nullptr;
    const char* folder = debug_output_folder();
    // A link planted in place of the folder is refused like one inside it.
    if (!platform_private_folder(folder)) {
        *error = kOutsideFolder;
        return nullptr;
    }
    int link_met = 0;
    FILE* file = platform_open_confined(folder, given, mode, &link_met);
    // The flag tells a path refused because of a link from one that simply could not be opened,
    // such as a missing file.
    if (!file) *error = link_met ? kOutsideFolder : "cannot open file";
    return file;
}

// For a file that other code will create: it opens nothing, and the file need not exist yet. Only
// its parent must, so `shots/a.png` needs `shots`, while `a.png` gives an empty parent, the output
// folder itself.
const char* debug_target_refusal(const char* given) {
    if (const char* refusal = debug_path_refusal(given)) return refusal;
    const char* folder = debug_output_folder();
    if (!platform_private_folder(folder)) return kOutsideFolder;
    const char* slash = std::strrchr(given, '/');
    const std::string parent = slash ? std::string(given, size_t(slash - given)) : std::string();
    int link_met = 0;
    if (platform_confined_folder_exists(folder, parent.c_str(), &link_met)) return nullptr;
    return link_met ? kOutsideFolder : "no such folder";
}

// Element by element, so a link met on the way is refused rather than followed.
bool debug_folder_make(const char* given, const char** error) {
    // The assignment is intended: it clears *error when the path is acceptable, so a true return
    // leaves it null.
    if ((*error = debug_path_refusal(given))) return false;
    std::string path = debug_output_folder();
    if (!platform_private_folder(path.c_str())) return (*error = kOutsideFolder), false;
    for (const char* part = given; part && *part;) {
        const char* slash = std::strchr(part, '/');
        const size_t n = slash ? size_t(slash - part) : std::strlen(part);
        // Skips empty and `.` elements, so `a//./b` handles `<folder>/a` and then `<folder>/a/b`.
        // Each parent comes before its child, and a failure part way leaves the folders already
        // made in place.
        if (n && !(n == 1 && part[0] == '.')) {
            path.append("/").append(part, n);
            if (!platform_private_folder(path.c_str())) return (*error = "cannot create folder"), false;
        }
        part = slash ? slash + 1 : nullptr;
    }
    return true;
}

}  // namespace debug_detail
