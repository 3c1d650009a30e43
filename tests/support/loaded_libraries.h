// The shared libraries loaded in the test process, and keeping those a plug-in brought in
// (FFmpeg's and theirs) loaded after it goes: they keep start-up allocations until they
// are unloaded, which the leak checker would count as leaks of libraries it can no longer
// name.
#pragma once
#include <dlfcn.h>
#include <link.h>

#include <set>
#include <string>

namespace vt_test {

inline std::set<std::string> loaded_libraries() {
    std::set<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* user) {
            if (info->dlpi_name && info->dlpi_name[0]) static_cast<std::set<std::string>*>(user)->insert(info->dlpi_name);
            return 0;
        },
        &names);
    return names;
}

inline void keep_loaded_since(const std::set<std::string>& before, const std::string& plugin) {
    for (const std::string& name : loaded_libraries())
        if (!before.count(name) && name != plugin) dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace vt_test
