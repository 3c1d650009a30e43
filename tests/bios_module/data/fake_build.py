"""Stands in for the module build script: records its arguments, prints the progress
lines, and then does what the file fake_mode beside it says:
  exit N       ends with exit code N
  none         ends with 0 and writes nothing
  copy PATH    writes the library at PATH as the module and ends with 0
"""
import os
import shutil
import sys

here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "fake_argv.log"), "a") as log:
    log.write("\x1f".join(sys.argv[1:]) + "\n")
out = sys.argv[sys.argv.index("--out") + 1]
mode = open(os.path.join(here, "fake_mode")).read().split(None, 1)
print("dump: read the image", flush=True)
print("", flush=True)
print("   emit: translating", flush=True)
print("warning: opcode 0x2F at 0xBFC00010", flush=True)
print("compile: gcc", flush=True)
print("self-check: exports", flush=True)
sys.stderr.write("a note on the error stream\n")
sys.stderr.flush()
if mode[0] == "exit":
    sys.exit(int(mode[1]))
if mode[0] == "copy":
    shutil.copyfile(mode[1].strip(), out)
    os.chmod(out, 0o755)
    print("PSX_BIOS_MODULE_PUBLISHED " + out, flush=True)
sys.exit(0)
