/* Files that must stay inside one folder: the folder made private on first use, and
 * opening a relative path below it without following any link on the way. */
#ifndef VT_PLATFORM_CONFINED_FILE_H
#define VT_PLATFORM_CONFINED_FILE_H
#include <stdio.h>
#ifdef __cplusplus
extern "C" {
#endif

/* Creates the folder (mode 0700) when missing; 1 when it is a folder now, never a link. */
int platform_private_folder(const char* folder);
/* Opens folder/relative with mode "rb" or "wb" (created 0600). Every element of
 * `relative` is opened without following links, so nothing outside the folder is
 * reached; null on any failure, *link_met 1 when a link stood in the way. The caller
 * has already refused ".." elements. */
FILE* platform_open_confined(const char* folder, const char* relative, const char* mode, int* link_met);
/* 1 when folder/relative (empty: the folder itself) is a folder reached the same way,
 * without following a link; *link_met as above. */
int platform_confined_folder_exists(const char* folder, const char* relative, int* link_met);

#ifdef __cplusplus
}
#endif
#endif
