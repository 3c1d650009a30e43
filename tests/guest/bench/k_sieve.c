/* The sieve of Eratosthenes over a byte array, once per round. */
#include "kernels.h"

/* Marks multiples and counts the primes below size afresh each round, folding the count into a
   checksum that starts at the seed; size 10 counts 2, 3, 5 and 7, giving 4. */
unsigned k_sieve(unsigned size, unsigned seed, unsigned rounds) {
    unsigned char* flags = bench_buf_a;
    unsigned sum = seed;
    if (size > BENCH_BUF_BYTES) size = BENCH_BUF_BYTES;
    for (unsigned r = 0; r < rounds; ++r) {
        unsigned count = 0;
        for (unsigned i = 0; i < size; ++i) flags[i] = 1;
        for (unsigned i = 2; i < size; ++i) {
            if (!flags[i]) continue;
            ++count;
            for (unsigned k = i + i; k < size; k += i) flags[k] = 0;
        }
        sum = sum * 5 + count;
    }
    return sum;
}
