/* For platform's tests: the link and unlink road of the no-replace move, taken on any
 * file system. */
#ifndef VT_PLATFORM_FILE_PUBLISH_INTERNAL_H
#define VT_PLATFORM_FILE_PUBLISH_INTERNAL_H
#ifdef __cplusplus
extern "C" {
#endif

/* Non-zero: platform_rename_noreplace acts as on a file system that refuses the flag. */
void platform_rename_noreplace_force_link(int on);

#ifdef __cplusplus
}
#endif
#endif
