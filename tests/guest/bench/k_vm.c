/* A state machine on a jump table: a bytecode machine of sixteen operations, made up from
 * the seed, run over and over. */
#include "kernels.h"

/* Fills a bytecode program, a 256-word memory and eight registers from one seeded sequence, then
   interprets the program once per round and sums the results. Registers and memory carry over
   between rounds, so each pass starts from the state the last one left. */
enum { OP_ADD, OP_SUB, OP_XOR, OP_SHL, OP_SHR, OP_LDI, OP_MOV, OP_AND, OP_OR, OP_MUL, OP_LD, OP_ST, OP_INC,
       OP_DEC, OP_NOT, OP_SWAP };

static unsigned vm_run(const unsigned char* code, unsigned n, unsigned* reg, unsigned* mem) {
    unsigned a = reg[0], b = reg[1];
    for (unsigned pc = 0; pc < n; pc += 2) {
        const unsigned op = code[pc], arg = code[pc + 1];
        switch (op) {
        case OP_ADD: a += reg[arg & 7]; break;
        case OP_SUB: a -= reg[arg & 7]; break;
        case OP_XOR: a ^= reg[arg & 7]; break;
        case OP_SHL: a <<= arg & 15; break;
        case OP_SHR: a >>= arg & 15; break;
        case OP_LDI: a = arg; break;
        case OP_MOV: reg[arg & 7] = a; break;
        case OP_AND: a &= reg[arg & 7] | 0xFF; break;
        case OP_OR: a |= arg; break;
        /* b | 1 is odd, so a nonzero a cannot become zero here: b = 6 multiplies by 7. */
        case OP_MUL: a *= b | 1; break;
        case OP_LD: a = mem[arg]; break;
        case OP_ST: mem[arg] = a; break;
        case OP_INC: ++b; break;
        case OP_DEC: b -= arg; break;
        case OP_NOT: a = ~a; break;
        case OP_SWAP: { const unsigned t = a; a = b; b = t; } break;
        }
    }
    /* Overwrites what OP_MOV put in reg[0] or reg[1] during this pass. */
    reg[0] = a;
    reg[1] = b;
    return a ^ b;
}

unsigned k_vm(unsigned size, unsigned seed, unsigned rounds) {
    unsigned char* code = bench_buf_a;
    unsigned* mem = (unsigned*)bench_buf_b;
    unsigned s = bench_seed(seed), sum = 0, reg[8];
    /* An instruction takes two bytes, so 131072 of them fill the buffer. */
    if (size > BENCH_BUF_BYTES / 2) size = BENCH_BUF_BYTES / 2;
    for (unsigned i = 0; i < 2 * size; ++i) code[i] = (unsigned char)bench_next(&s);
    /* Opcodes are cut to 0..15; arguments keep 0..255, the index range of mem. */
    for (unsigned i = 0; i < 2 * size; i += 2) code[i] &= 15;
    for (unsigned i = 0; i < 256; ++i) mem[i] = bench_next(&s);
    for (unsigned i = 0; i < 8; ++i) reg[i] = bench_next(&s);
    for (unsigned r = 0; r < rounds; ++r) sum += vm_run(code, 2 * size, reg, mem);
    return sum;
}
