/* A linked-list walk: nodes linked in a shuffled order, walked and updated each round. */
#include "kernels.h"

/* Builds a list whose links jump about the node array, then walks it each round, mixing values
   into a checksum and changing them for the next walk. The shuffled indices sit in the second
   buffer and are needed only while linking. */
struct node {
    struct node* next;
    unsigned value;
    unsigned short key, pad;
};

unsigned k_list(unsigned size, unsigned seed, unsigned rounds) {
    struct node* nodes = (struct node*)bench_buf_a;
    unsigned* order = (unsigned*)bench_buf_b;
    unsigned s = bench_seed(seed), sum = 0;
    if (size > BENCH_BUF_BYTES / sizeof(struct node)) size = BENCH_BUF_BYTES / sizeof(struct node);
    if (size < 2) size = 2;
    for (unsigned i = 0; i < size; ++i) order[i] = i;
    for (unsigned i = size - 1; i > 0; --i) { /* Fisher-Yates */
        const unsigned j = bench_next(&s) % (i + 1), t = order[i];
        order[i] = order[j];
        order[j] = t;
    }
    for (unsigned i = 0; i < size; ++i) {
        struct node* n = &nodes[order[i]];
        /* With order {2, 0, 1} the walk goes nodes[2], nodes[0], nodes[1], and the last link is
           null, which ends it. */
        n->next = i + 1 < size ? &nodes[order[i + 1]] : 0;
        n->value = bench_next(&s);
        n->key = (unsigned short)(bench_next(&s) & 0xFF);
    }
    struct node* head = &nodes[order[0]];
    for (unsigned r = 0; r < rounds; ++r) {
        unsigned acc = r;
        for (struct node* n = head; n; n = n->next) {
            if (n->key > 0x80) acc += n->value;
            else acc ^= n->value >> 3;
            /* Updated after the value is read, so this round's acc sees the old one. */
            n->value += n->key;
        }
        sum = sum * 3 + acc;
    }
    return sum;
}
