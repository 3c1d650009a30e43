/* Run-time libraries: loading a shared library and looking up its exports. */
#ifndef VT_PLATFORM_DYNLIB_H
#define VT_PLATFORM_DYNLIB_H
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif

typedef struct platform_dynlib platform_dynlib;

/* Loads the library at path (its symbols resolved at once, kept local). Null on failure,
 * with the loader's reason copied to error (cut to its size) when given. */
platform_dynlib* platform_dynlib_open(const char* path, char* error, size_t error_size);

/* The address of an exported symbol, or null. */
void* platform_dynlib_symbol(platform_dynlib* lib, const char* name);

/* Unloads the library; null is accepted. */
void platform_dynlib_close(platform_dynlib* lib);

/* Keeps the EGL and DRI driver libraries loaded to the program's end. The windowing layer
 * unloads them at shutdown while the driver's start-up allocations are still held, which
 * the leak checker then counts as leaks of a library it can no longer name. */
void platform_dynlib_keep_gl_driver(void);

#ifdef __cplusplus
}
#endif
#endif
