/* A recursive quicksort of signed words, refilled and sorted each round. */
#include "kernels.h"

/* Fills an array with values from -50000 to 49999, sorts it in place, samples every seventh
   element into the checksum and checks the order. Each round draws new values, so no round sorts
   sorted data. */
static void swap(int* a, int* b) {
    const int t = *a;
    *a = *b;
    *b = t;
}

static void quicksort(int* v, int lo, int hi) {
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (v[mid] < v[lo]) swap(&v[mid], &v[lo]);
        if (v[hi] < v[lo]) swap(&v[hi], &v[lo]);
        /* The three are now in order, so v[lo] and v[hi] stop the first scans inside the range. */
        if (v[hi] < v[mid]) swap(&v[hi], &v[mid]);
        const int pivot = v[mid];
        int i = lo, j = hi;
        while (i <= j) {
            while (v[i] < pivot) ++i;
            while (v[j] > pivot) --j;
            if (i <= j) swap(&v[i++], &v[j--]);
        }
        /* the smaller side recursively, the larger one in the loop */
        if (j - lo < hi - i) {
            quicksort(v, lo, j);
            lo = i;
        } else {
            quicksort(v, i, hi);
            hi = j;
        }
    }
}

unsigned k_qsort(unsigned size, unsigned seed, unsigned rounds) {
    int* v = (int*)bench_buf_a;
    unsigned s = bench_seed(seed), sum = 0;
    if (size > BENCH_BUF_BYTES / 4) size = BENCH_BUF_BYTES / 4;
    for (unsigned r = 0; r < rounds; ++r) {
        for (unsigned i = 0; i < size; ++i) v[i] = (int)(bench_next(&s) % 100000u) - 50000;
        /* The bounds are inclusive and signed, so size 0 passes hi = -1 and returns at once. */
        quicksort(v, 0, (int)size - 1);
        for (unsigned i = 0; i < size; i += 7) sum = sum * 31 + (unsigned)v[i];
        for (unsigned i = 1; i < size; ++i)
            if (v[i - 1] > v[i]) return 0xBAD0BAD0u; /* not sorted */
    }
    return sum;
}
