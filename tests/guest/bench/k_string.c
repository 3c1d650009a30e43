/* String copies and compares: strings made up from the seed, copied, measured and
 * compared pairwise with byte loops of their own. */
#include "kernels.h"

__attribute__((noinline)) static unsigned str_len(const char* s) {
    const char* p = s;
    while (*p) ++p;
    return (unsigned)(p - s);
}

__attribute__((noinline)) static char* str_cpy(char* d, const char* s) {
    char* r = d;
    while ((*d++ = *s++) != 0) {
    }
    return r;
}

__attribute__((noinline)) static int str_cmp(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return (unsigned char)*a - (unsigned char)*b;
}

#define MAX_STRINGS 4096

unsigned k_strings(unsigned size, unsigned seed, unsigned rounds) {
    char* text = (char*)bench_buf_a;
    char* copy = (char*)bench_buf_b;
    static unsigned at[MAX_STRINGS];
    unsigned s = bench_seed(seed), sum = 0, n = 0;
    if (size > MAX_STRINGS) size = MAX_STRINGS;
    for (unsigned i = 0; i < size; ++i) { /* strings of 4 to 40 letters, a few sharing a head */
        const unsigned len = 4 + bench_next(&s) % 37;
        at[i] = n;
        for (unsigned k = 0; k < len; ++k)
            text[n + k] = (char)(i && k < 6 && (bench_next(&s) & 1) ? text[at[i - 1] + k] : 'a' + bench_next(&s) % 26);
        text[n + len] = 0;
        n += len + 1;
    }
    for (unsigned r = 0; r < rounds; ++r) {
        for (unsigned i = 0; i < size; ++i) str_cpy(copy + at[i], text + at[i]);
        for (unsigned i = 1; i < size; ++i) {
            const int c = str_cmp(copy + at[i - 1], copy + at[i]);
            sum = sum * 7 + (unsigned)(c < 0 ? 1 : c > 0 ? 2 : 3) + str_len(copy + at[i]);
        }
        copy[at[r % size]] ^= 1;
    }
    return sum;
}
