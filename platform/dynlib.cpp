#include "platform/dynlib.h"

#include <dlfcn.h>

#include <cstdio>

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

extern "C" void platform_dynlib_close(platform_dynlib* lib) {
    if (lib) dlclose(lib);
}
