#!/usr/bin/env python3
"""Compiles the captured overlays into shard libraries of the overlay cache.

Per record of the capture store: the recompiler (psx_recompiler --overlay) translates its
bytes seeded with its dispatch entries, gcc or tcc builds the library, --seal writes the
library's digest into its manifest, and manifest and library are moved into the shard
folder, each in one step. The runtime reads only these lines and the exit code:
"PSX_SHARD_PUBLISHED <path>" per library written, and one
"PSX_SHARD_RESULT ok=%u failed=%u skipped=%u" at the end (exit 0 only with none failed).
"""
import argparse
import base64
import json
import os
import re
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bios_module_build import publish  # noqa: E402

ARCH = "linux-x64"


def say(text):
    print(text, flush=True)


def header_number(include, name):
    """A #define of include/overlay_codegen_hash.h; None when it is not there."""
    try:
        with open(os.path.join(include, "overlay_codegen_hash.h"), encoding="ascii", errors="replace") as f:
            text = f.read(4096)
    except OSError:
        return None
    m = re.search(r"#define\s+" + name + r"\s+(0[xX][0-9a-fA-F]+|\d+)", text)
    return int(m.group(1), 0) if m else None


def shard_folder(out_dir, game, flavor, version, codegen, config):
    name = "cg%d_%08x_gc%08x_f0" % (version, codegen, config)
    return os.path.join(out_dir, game, flavor, ARCH, name)


def run(argv):
    done = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    for line in done.stdout.decode("utf-8", "replace").splitlines():
        # The child's own lines never pass for the runtime's.
        say("  " + line)
    return done.returncode


def records_of(path):
    with open(path, "rb") as f:
        data = json.loads(f.read().decode("ascii"))
    if not isinstance(data, list):
        raise ValueError("the capture store is not a JSON array")
    return data


def compile_record(record, args, folder, work):
    """'ok', 'skipped' or 'failed', with the library's path when one was written."""
    addr = int(record["load_addr"], 16)
    code = base64.b64decode(record["bytes_b64"], validate=True)
    guard = int(record.get("guard_bytes", 0))
    body = code[:len(code) - guard] if guard else code
    seeds = sorted({int(pc, 16) for pc in record.get("dispatch_entry_pcs", [])})
    seeds = [pc for pc in seeds if addr <= pc < addr + len(body)]
    if not seeds or not body:
        return "skipped", None
    stem = "%08X_%08X" % (addr, zlib.crc32(code) & 0xFFFFFFFF)
    library = os.path.join(folder, stem + ".so")
    if os.path.exists(library) and os.path.exists(os.path.join(folder, stem + ".ranges")):
        return "skipped", None
    image = os.path.join(work, stem + ".bin")
    source = os.path.join(work, stem + ".c")
    built = os.path.join(work, stem + ".so")
    ranges = os.path.join(work, stem + ".ranges")
    with open(image, "wb") as f:
        f.write(code)
    argv = [args.recompiler, "--overlay", "0x%08X" % addr, image, "-o", source]
    for pc in seeds:
        argv += ["--entry", "0x%08X" % pc]
    if run(argv) != 0:
        return "failed", None
    if args.compiler == "tcc":
        cc = [args.tcc or "tcc", "-shared"]
    else:
        cc = [args.gcc or "gcc", "-shared", "-fPIC", "-O2", "-w"]
    if run(cc + ["-I", args.runtime_include, "-o", built, source]) != 0:
        return "failed", None
    if run([args.recompiler, "--seal", ranges, built]) != 0:
        return "failed", None
    # The manifest first: the loader never finds a library without its own beside it.
    publish(ranges, os.path.join(folder, stem + ".ranges"))
    publish(built, library)
    return "ok", library


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--captures", required=True)
    ap.add_argument("--game-toml")
    ap.add_argument("--recompiler", required=True)
    ap.add_argument("--runtime-include", required=True)
    ap.add_argument("--project-root")
    ap.add_argument("--out-dir", required=True)
    ap.add_argument("--cps", action="store_true")
    ap.add_argument("--compiler", choices=("gcc", "tcc"), default="gcc")
    ap.add_argument("--gcc")
    ap.add_argument("--tcc")
    args = ap.parse_args()

    counts = {"ok": 0, "failed": 0, "skipped": 0}
    codegen = header_number(args.runtime_include, "PSX_OVERLAY_CODEGEN_HASH")
    version = header_number(args.runtime_include, "PSX_OVERLAY_CODEGEN_VERSION")
    game = os.environ.get("PSX_OVERLAY_GAME_ID", "")
    try:
        config = int(os.environ.get("PSX_OVERLAY_CONFIG_HASH", "0"), 0)
        records = records_of(args.captures)
    except (OSError, ValueError) as e:
        say("compile_overlays: cannot read %s: %s" % (args.captures, e))
        records = None
        config = 0
    if records is None or codegen is None or version is None or not game:
        if records is not None:
            say("compile_overlays: no codegen hash in %s or no game id" % args.runtime_include)
        say("PSX_SHARD_RESULT ok=0 failed=1 skipped=0")
        return 1
    folder = shard_folder(args.out_dir, game, args.compiler, version, codegen, config)
    os.makedirs(folder, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="compile_overlays_") as work:
        for record in records:
            try:
                outcome, library = compile_record(record, args, folder, work)
            except (KeyError, TypeError, ValueError, OSError) as e:
                say("compile_overlays: record left out: %s" % e)
                outcome, library = "failed", None
            counts[outcome] += 1
            if library:
                say("PSX_SHARD_PUBLISHED " + library)
    say("PSX_SHARD_RESULT ok=%(ok)u failed=%(failed)u skipped=%(skipped)u" % counts)
    return 0 if counts["failed"] == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
