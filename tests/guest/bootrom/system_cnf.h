/* What the boot road takes from SYSTEM.CNF. */
#ifndef VT_SYSTEM_CNF_H
#define VT_SYSTEM_CNF_H

#define SYSTEM_CNF_NAME_MAX 63

typedef struct system_cnf {
    char boot[SYSTEM_CNF_NAME_MAX + 1]; /* the boot file's path, not terminated */
    unsigned boot_length;               /* 0 when no usable BOOT line */
    unsigned stack;
    unsigned has_stack;
} system_cnf;

void parse_system_cnf(const char* text, unsigned length, system_cnf* out);

#endif
