/*
 * Holds one folder path in static storage and puts it in front of report file names.
 */
#include "core/report/report_paths.h"

#include <cstdio>
#include <cstring>

namespace {

struct report_paths_state {
    char dir[REPORT_DATA_DIR_MAX + 1];
};

report_paths_state paths;

}  // namespace

extern "C" {

// A refused path leaves the earlier folder set; an empty one is accepted and turns the folder off.
int report_set_data_dir(const char* path) {
    if (!path) return 0;
    const size_t n = std::strlen(path);
    if (n > REPORT_DATA_DIR_MAX) return 0;
    std::memcpy(paths.dir, path, n + 1);
    return 1;
}

char* data_path(const char* name, char* buf, size_t size) {
    if (!buf || size == 0) return buf;
    if (paths.dir[0]) {
        const int n = std::snprintf(buf, size, "%s/%s", paths.dir, name);
        if (n >= 0 && size_t(n) < size) return buf;
    }
    std::snprintf(buf, size, "%s", name);
    return buf;
}

}  // extern "C"
