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

/* A library file fit to be loaded, opened without following links: a regular file of
 * this user, writable by nobody else, in a folder of the same kind whose canonical path
 * lies inside the canonical form of root. Its descriptor, or -1 with the reason in why. */
int platform_dynlib_open_checked(const char* path, const char* root, char* why, size_t why_size);
/* The whole file behind a descriptor (malloc'd, the caller frees it); null when it cannot
 * be read or holds more than max_size bytes. */
unsigned char* platform_read_descriptor(int fd, size_t max_size, size_t* size);
/* Loads the library behind an open descriptor, so that the file checked is the file
 * mapped; null with "dlopen(<shown>) failed: <reason>" in error. */
platform_dynlib* platform_dynlib_open_descriptor(int fd, const char* shown, char* error, size_t error_size);
/* The names a 64-bit little-endian ELF image defines in its dynamic symbol table, in
 * table order, given to each; -1 when the bytes are no such image. */
int platform_elf_dynamic_exports(const unsigned char* data, size_t size, void (*each)(const char* name, void* user),
                                 void* user);

/* Keeps the EGL and DRI driver libraries loaded to the program's end. The windowing layer
 * unloads them at shutdown while the driver's start-up allocations are still held, which
 * the leak checker then counts as leaks of a library it can no longer name. */
void platform_dynlib_keep_gl_driver(void);

#ifdef __cplusplus
}
#endif
#endif
