/* Publishing a file without replacing one: a new file is created exclusively under a
 * name of its own and then moved to its final name only when nothing is there yet, so
 * that two writers of one name leave the first one's file, whole. */
#ifndef VT_PLATFORM_FILE_PUBLISH_H
#define VT_PLATFORM_FILE_PUBLISH_H
#include <stdio.h>
#ifdef __cplusplus
extern "C" {
#endif

/* Creates `path` as a new file open for writing only (close on exec); fails with EEXIST
 * when anything is at the path already, a link included. `mode` holds the permission
 * bits before the umask. The descriptor, or -1 with the errno value in *error (when
 * given). */
int platform_create_exclusive(const char* path, unsigned mode, int* error);

/* The same as a binary stream, readable by everyone the umask lets read it; null on
 * failure with *error set. */
FILE* platform_fopen_exclusive(const char* path, int* error);

/* Moves `from` to `to` unless something is at `to` already. 0 when moved; EEXIST when
 * `to` exists (another writer was first: nothing moved, `from` stays); any other errno
 * value when the move failed. Where the file system refuses the no-replace rename, the
 * file is linked to `to` and `from` unlinked, which refuses an existing `to` the same
 * way. Every no-replace move of the program goes through here. */
int platform_rename_noreplace(const char* from, const char* to);

/* Puts the folder entry of `path` on the disk (fsync of the folder that holds it), so
 * that a rename or a new name there survives a crash. 0, else the errno value; a file
 * system that cannot sync a folder has nothing to wait for and answers 0. */
int platform_sync_folder_of(const char* path);

#ifdef __cplusplus
}
#endif
#endif
