/* The kernel calls of common/kcalls.S. */
#ifndef VT_KCALLS_H
#define VT_KCALLS_H

void* k_bzero(void* dst, int len);                  /* A(0x28) */
void* k_memcpy(void* dst, const void* src, int len); /* A(0x2A) */
void k_flush_cache(void);                           /* A(0x44) */

#endif
