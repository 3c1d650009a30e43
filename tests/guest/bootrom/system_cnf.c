/* SYSTEM.CNF: "KEY = value" lines. BOOT names the boot file ("cdrom:\NAME;1", the device
 * word in any letter case, leading slashes and backslashes skipped, the name up to its
 * ";version"); STACK gives the program's stack pointer in hex. */
#include "boot_road.h"
#include "bootrom.h"
#include "system_cnf.h"

/* Splits the text into key and value spans in one forward pass and hands BOOT and STACK values to
   their own parsers, which write to the caller's struct only once a value proves usable. Nothing
   is copied or terminated on the way: each helper gets a pointer and a length. The first usable
   BOOT line wins, while a later STACK line replaces an earlier one. */
static int upper(int c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }
static int blank(int c) { return c == ' ' || c == '\t'; }
static int line_end(int c) { return c == '\n' || c == '\r' || c == 0; }

/* Only the text is upper-cased, so word must be given in capitals; both must end together, so a
   mere prefix fails. */
static int word_is(const char* p, unsigned n, const char* word) {
    unsigned i = 0;
    for (; i < n && word[i]; ++i)
        if (upper(p[i]) != word[i]) return 0;
    return i == n && !word[i];
}

static int hex_digit(int c) {
    c = upper(c);
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

static void take_boot(const char* v, unsigned n, system_cnf* out) {
    if (out->boot_length || n < 6 || !word_is(v, 6, "CDROM:")) return;
    unsigned i = 6;
    while (i < n && (v[i] == '\\' || v[i] == '/')) ++i;
    /* For "cdrom:\NAME;1", i is 7 and end stops at 11, giving the four characters NAME. */
    unsigned end = i;
    while (end < n && v[end] != ';' && !blank(v[end])) ++end;
    if (end == i || end - i > SYSTEM_CNF_NAME_MAX) return;
    for (unsigned k = i; k < end; ++k) out->boot[k - i] = v[k];
    out->boot_length = end - i;
}

static void take_stack(const char* v, unsigned n, system_cnf* out) {
    if (n > 2 && v[0] == '0' && upper(v[1]) == 'X') {
        v += 2;
        n -= 2;
    }
    unsigned value = 0, digits = 0;
    /* Eight digits fill 32 bits; parsing stops there or at the first non-hex character. */
    for (; digits < n && digits < 8 && hex_digit(v[digits]) >= 0; ++digits)
        value = value << 4 | (unsigned)hex_digit(v[digits]);
    if (!digits) return;
    out->stack = value;
    out->has_stack = 1;
}

void parse_system_cnf(const char* text, unsigned length, system_cnf* out) {
    out->boot_length = 0;
    out->has_stack = 0;
    out->stack = 0;
    unsigned i = 0;
    while (i < length) {
        while (i < length && (blank(text[i]) || line_end(text[i]))) ++i;
        const unsigned key = i;
        while (i < length && !blank(text[i]) && text[i] != '=' && !line_end(text[i])) ++i;
        const unsigned key_length = i - key;
        while (i < length && blank(text[i])) ++i;
        /* Blank skipping stops at a line end, so a key never pairs with an '=' on the next line. */
        if (i >= length || text[i] != '=') {
            while (i < length && !line_end(text[i])) ++i;
            continue;
        }
        ++i;
        while (i < length && blank(text[i])) ++i;
        const unsigned value = i;
        while (i < length && !line_end(text[i])) ++i;
        unsigned value_length = i - value;
        while (value_length && blank(text[value + value_length - 1])) --value_length;
        if (word_is(text + key, key_length, "BOOT")) take_boot(text + value, value_length, out);
        else if (word_is(text + key, key_length, "STACK")) take_stack(text + value, value_length, out);
    }
}
