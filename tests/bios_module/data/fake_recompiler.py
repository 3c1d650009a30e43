"""Stands in for the recompiler under the real build script: writes a C file that
defines the generated backend record, whose entries do nothing."""
import sys

out = sys.argv[sys.argv.index("-o") + 1]
prefix = sys.argv[sys.argv.index("--prefix") + 1]
name = sys.argv[sys.argv.index("--name") + 1]
with open(out, "w") as f:
    f.write("""#include "core/dispatch/backend.h"
static void enter(cpu_state* cpu, uint32_t pc) { (void)cpu; (void)pc; }
static void call(cpu_state* cpu, uint32_t pc, uint32_t ra) { (void)cpu; (void)pc; (void)ra; }
static const bios_descriptor d = { .size = 524288u, .crc32 = 0x75660AACu, .image_id = "%s", .image_ready = 1 };
const bios_backend %s_backend = { &d, enter, call, 0, 0, 0, 0, 0, 0 };
""" % (name, prefix))
print("psx_recompiler: 0 functions, 0 instructions, 0 rows, 0 left to the interpreter")
