/* The folder every report file lives in (the player data folder once start-up sets
 * it; the working directory until then) and the paths inside it. */
#ifndef MORVELANT_REPORT_PATHS_H
#define MORVELANT_REPORT_PATHS_H
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif

#define REPORT_DATA_DIR_MAX 3967u
#define REPORT_PATH_MAX 4096u

/* 1 set, 0 refused (null, or 3,968 characters or longer). */
int report_set_data_dir(const char* path);
/* "folder/name" when a folder is set and the result fits in `size`, else the name
 * alone (truncated to fit). Returns `buf`. */
char* data_path(const char* name, char* buf, size_t size);

#ifdef __cplusplus
}
#endif
#endif
