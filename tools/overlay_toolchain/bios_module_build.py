#!/usr/bin/env python3
"""Builds the BIOS module of one BIOS image: the builder (our MIPS-to-C recompiler)
translates the image, a C compiler turns the result into a shared library, the
library's exports are checked, and the module is written atomically at its cache path.

The runtime reads the progress lines ("dump:", "emit:", "compile:", "self-check:",
"PSX_BIOS_MODULE_PUBLISHED") and the exit code; everything else is for the log.
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

EXPORTS = ("psx_bios_module_abi", "psx_bios_module_codegen_hash",
           "psx_bios_module_init", "psx_bios_module_backend")
PREFIX = "psx_bios_module_impl"

# The four exports around the generated backend record.
WRAPPER = r"""
#include <stdint.h>
#include "core/dispatch/backend.h"
#include "core/bios/bios_module_abi.h"

extern const bios_backend %(prefix)s_backend;

__attribute__((visibility("default"))) uint32_t psx_bios_module_abi(void) { return BIOS_MODULE_ABI_TAG; }
__attribute__((visibility("default"))) uint32_t psx_bios_module_codegen_hash(void) { return BIOS_MODULE_CODEGEN_HASH; }
__attribute__((visibility("default"))) int psx_bios_module_init(const void* const* services, const void* const* host) {
    return services && host && (uintptr_t)host[0] == BIOS_MODULE_HOST_TABLE_SIZE;
}
__attribute__((visibility("default"))) const bios_backend* psx_bios_module_backend(void) {
    return &%(prefix)s_backend;
}
"""


def say(text):
    print(text, flush=True)


def fail(text, code=1):
    say("bios_module_build: " + text)
    sys.exit(code)


def run(argv):
    say("  $ " + " ".join(argv))
    done = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    out = done.stdout.decode("utf-8", "replace")
    for line in out.splitlines():
        say("  " + line)
    return done.returncode


def defined_dynamic_symbols(path):
    """The names a 64-bit little-endian ELF library defines in its dynamic symbol table."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"\x7fELF" or data[4] != 2 or data[5] != 1:
        return set()
    shoff, = struct.unpack_from("<Q", data, 0x28)
    shentsize, shnum = struct.unpack_from("<HH", data, 0x3A)
    sections = [struct.unpack_from("<IIQQQQIIQQ", data, shoff + i * shentsize) for i in range(shnum)]
    names = set()
    for sh in sections:
        if sh[1] != 11:  # SHT_DYNSYM
            continue
        strtab = sections[sh[6]]
        entsize = sh[9] or 24
        for off in range(sh[4], sh[4] + sh[5], entsize):
            st_name, st_info, _, st_shndx = struct.unpack_from("<IBBH", data, off)
            if st_shndx == 0 or (st_info >> 4) == 0:  # undefined or local
                continue
            start = strtab[4] + st_name
            names.add(data[start:data.index(b"\0", start)].decode("ascii", "replace"))
    return names


def publish(built, out):
    """Writes the module at its path in one step: a crash leaves no part of it there."""
    folder = os.path.dirname(out) or "."
    os.makedirs(folder, exist_ok=True)
    fd, temp = tempfile.mkstemp(prefix=os.path.basename(out) + ".", suffix=".tmp", dir=folder)
    try:
        with os.fdopen(fd, "wb") as dst, open(built, "rb") as src:
            shutil.copyfileobj(src, dst)
            dst.flush()
            os.fsync(dst.fileno())
        os.chmod(temp, 0o755)
        os.replace(temp, out)
    except BaseException:
        if os.path.exists(temp):
            os.unlink(temp)
        raise
    dir_fd = os.open(folder, os.O_RDONLY)
    try:
        os.fsync(dir_fd)
    finally:
        os.close(dir_fd)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dump", required=True)
    ap.add_argument("--toolchain", required=True)
    ap.add_argument("--stem", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--flavor", type=int, default=0)
    ap.add_argument("--arch-abi", required=True)
    ap.add_argument("--compiler", choices=("gcc", "tcc"), required=True)
    ap.add_argument("--tcc")
    ap.add_argument("--gcc")
    args = ap.parse_args()

    if args.flavor != 0:
        fail("unknown flavor %d" % args.flavor)
    if args.arch_abi != "linux-x64":
        fail("this builder makes linux-x64 modules, not " + args.arch_abi)
    try:
        with open(args.dump, "rb") as f:
            image = f.read()
    except OSError as e:
        fail("cannot read %s: %s" % (args.dump, e.strerror))
    say("dump: %s (%d bytes, CRC %08X)" % (args.dump, len(image), zlib.crc32(image)))

    builder = os.path.join(args.toolchain, "morvelant-bios")
    include = os.path.join(args.toolchain, "include")
    if args.compiler == "tcc":
        cc = [args.tcc or os.path.join(args.toolchain, "tcc", "tcc")]
    else:
        cc = [args.gcc or shutil.which("gcc") or shutil.which("cc") or shutil.which("clang") or "gcc"]

    with tempfile.TemporaryDirectory(prefix="bios_module_") as work:
        generated = os.path.join(work, "bios_module.c")
        say("emit: translating %s" % args.stem)
        if run([builder, args.dump, "-o", generated, "--prefix", PREFIX, "--name", args.stem]) != 0:
            fail("the builder could not translate the image", 2)

        wrapper = os.path.join(work, "bios_module_exports.c")
        with open(wrapper, "w") as f:
            f.write(WRAPPER % {"prefix": PREFIX})
        library = os.path.join(work, "module.so")
        say("compile: %s" % os.path.basename(cc[0]))
        flags = ["-shared", "-fPIC", "-O1", "-w", "-I", include]
        if run(cc + flags + ["-o", library, generated, wrapper]) != 0:
            fail("the compiler failed", 3)

        say("self-check: exports of %s" % os.path.basename(args.out))
        missing = [name for name in EXPORTS if name not in defined_dynamic_symbols(library)]
        if missing:
            fail("the library lacks " + ", ".join(missing), 4)

        publish(library, args.out)
    say("PSX_BIOS_MODULE_PUBLISHED " + args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
