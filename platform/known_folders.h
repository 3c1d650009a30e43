/* The folders the operating system names for a program's files. */
#ifndef VT_PLATFORM_KNOWN_FOLDERS_H
#define VT_PLATFORM_KNOWN_FOLDERS_H
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif

/* The per-user folder for application data (XDG_DATA_HOME when it is an absolute path,
 * else $HOME/.local/share). Writes it zero-terminated into buf; 0 when no home is known
 * or it does not fit. */
int platform_user_data_folder(char* buf, size_t size);

/* The per-user folder for short-lived run-time files such as locks (XDG_RUNTIME_DIR when
 * absolute, else TMPDIR when absolute, else /tmp). 0 when it does not fit. */
int platform_runtime_folder(char* buf, size_t size);

/* The full path of the running program's file; 0 when unknown. */
int platform_program_path(char* buf, size_t size);
/* The folder of the running program's file (without its last element); 0 when unknown. */
int platform_program_folder(char* buf, size_t size);

/* 1 when file paths are handled as UTF-8 (always here); the active code page number
 * for the start-up line otherwise (65001 is UTF-8). */
int platform_utf8_code_page_active(void);
unsigned platform_active_code_page(void);

#ifdef __cplusplus
}
#endif
#endif
