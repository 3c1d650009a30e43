/*
 * Lays the given files out in a folder under the test's TempDir, has genisoimage pack them, and
 * returns the image as bytes. write_cue_bin stores bytes as they are: its cue declares 2352-byte
 * sectors, so the caller must pass them in that form.
 */
#include "iso_image.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "files.h"
#include "tool_run.h"

namespace fs = std::filesystem;

namespace vt_test {

std::string make_iso(const TempDir& dir, const std::map<std::string, std::string>& files,
                     const std::string& volume_label) {
    const fs::path root = fs::path(dir.path()) / "iso-root";
    // Files left from an earlier tree would otherwise end up in this image.
    fs::remove_all(root);
    fs::create_directories(root);
    for (const auto& [name, bytes] : files) {
        // ofstream creates no folders: "SUB/A.BIN" needs iso-root/SUB first.
        fs::create_directories((root / name).parent_path());
        // The unnamed stream closes at the end of the statement, so the bytes are written out
        // before genisoimage reads them.
        std::ofstream(root / name, std::ios::binary) << bytes;
    }
    const std::string out = (fs::path(dir.path()) / "volume.iso").string();
    if (run_tool({"genisoimage", "-quiet", "-no-pad", "-sysid", "PLAYSTATION", "-V", volume_label, "-o", out,
                  root.string()}) != 0)
        throw std::runtime_error("genisoimage failed (scripts/setup installs it)");
    fs::remove_all(root);
    std::string iso = read_file(out);
    fs::remove(out);
    return iso;
}

std::string write_cue_bin(const TempDir& dir, const std::string& name, const std::string& bin) {
    dir.write(name + ".bin", bin);
    return dir.write(name + ".cue", "FILE \"" + name + ".bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");
}

}  // namespace vt_test
