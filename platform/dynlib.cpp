#include "platform/dynlib.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstring>

extern "C" platform_dynlib* platform_dynlib_open(const char* path, char* error, size_t error_size) {
    if (error && error_size) error[0] = '\0';
    if (!path) return nullptr;
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle && error && error_size) {
        const char* why = dlerror();
        std::snprintf(error, error_size, "%s", why ? why : "unknown loader error");
    }
    return static_cast<platform_dynlib*>(handle);
}

extern "C" void* platform_dynlib_symbol(platform_dynlib* lib, const char* name) {
    if (!lib || !name) return nullptr;
    return dlsym(lib, name);
}

extern "C" void platform_dynlib_forget_descriptor(void* handle);

extern "C" void platform_dynlib_close(platform_dynlib* lib) {
    if (!lib) return;
    dlclose(lib);
    platform_dynlib_forget_descriptor(lib);
}

namespace {

// EGL's dispatch and vendor libraries (Mesa's libEGL_mesa) and the DRI drivers, whose
// records the vendor library holds. Drawing through GLX they all stay unloadable: kept to
// the end there, the leak checker's stop of the threads at exit crashes.
bool is_egl(const char* path) { return std::strstr(path, "/libEGL") != nullptr; }
bool is_gl_driver(const char* path) { return is_egl(path) || std::strstr(path, "/dri/") != nullptr; }

struct loaded_names {
    char paths[8][512];
    int count;
    bool egl;
};

int note_gl_driver(struct dl_phdr_info* info, size_t, void* raw) {
    auto* names = static_cast<loaded_names*>(raw);
    const char* path = info->dlpi_name;
    if (path && path[0] && is_gl_driver(path) && names->count < 8 &&
        std::strlen(path) < sizeof names->paths[0])
        std::strcpy(names->paths[names->count++], path);
    if (path && is_egl(path)) names->egl = true;
    return 0;
}

}  // namespace

extern "C" void platform_dynlib_keep_gl_driver(void) {
    // Noted first, opened after: the loader's list is not walked while it changes.
    static loaded_names names;
    names.count = 0;
    names.egl = false;
    dl_iterate_phdr(note_gl_driver, &names);
    for (int i = 0; names.egl && i < names.count; ++i) dlopen(names.paths[i], RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
