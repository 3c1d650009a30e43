/* The text translation module's debug query, in its plainest form until that module
 * exists: no tables are loaded and nothing has been captured. */
#ifndef MORVELANT_DEBUG_XLATE_QUERY_H
#define MORVELANT_DEBUG_XLATE_QUERY_H
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the sub-command's JSON text; returns its length (0 for no buffer). */
size_t xlate_debug_query(const char* sub, char* buffer, size_t size);

#ifdef __cplusplus
}
#endif
#endif
