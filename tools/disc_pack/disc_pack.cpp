// Packs an ISO 9660 image of 2048-byte sectors into a BIN of raw Mode 2 Form 1 sectors
// and writes the one-track cue sheet that describes it.
//   disc_pack IN.iso OUT.bin OUT.cue
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "cd_sector.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: disc_pack IN.iso OUT.bin OUT.cue\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "disc_pack: cannot read %s\n", argv[1]);
        return 1;
    }
    std::ostringstream iso;
    iso << in.rdbuf();
    std::string bytes = iso.str();
    if (bytes.size() % 2048) bytes.resize((bytes.size() / 2048 + 1) * 2048, '\0');
    const std::string bin = vt_test::wrap_mode2_form1(bytes);
    std::ofstream out(argv[2], std::ios::binary);
    out.write(bin.data(), std::streamsize(bin.size()));
    const std::string name = std::filesystem::path(argv[2]).filename().string();
    std::ofstream cue(argv[3], std::ios::binary);
    cue << "FILE \"" << name << "\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n";
    out.close();
    cue.close();
    if (!out || !cue) {
        std::fprintf(stderr, "disc_pack: cannot write %s or %s\n", argv[2], argv[3]);
        return 1;
    }
    return 0;
}
