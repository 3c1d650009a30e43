// The front scenario's two discs, built from the layout's front program: its USA disc
// (the language tests' USA disc whose SLUS_099.21 carries the program's code from its
// entry on) and that disc's French disc, each as BIN/CUE, and the USA executable itself.
//   vt_front_discs <program.exe> <out folder>: writes vtlayout-front.exe, .bin, .cue and
//   vtlayout-front-fr.bin, .cue there.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "cd_sector.h"
#include "disc_pair.h"
#include "game/language/disc/executable_bytes.h"
#include "game/language/disc/le_bytes.h"

namespace {

using namespace vantorque;

bool write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

bool write_disc(const std::string& folder, const std::string& name, const std::string& iso) {
    return write_file(folder + "/" + name + ".bin", vt_test::wrap_mode2_form1(iso)) &&
           write_file(folder + "/" + name + ".cue",
                      "FILE \"" + name + ".bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vt_front_discs <program.exe> <out folder>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string program((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* header = reinterpret_cast<const uint8_t*>(program.data());
    if (program.size() < 2048 || program.compare(0, 8, "PS-X EXE") != 0) {
        std::fprintf(stderr, "vt_front_discs: %s is not a PS-X EXE\n", argv[1]);
        return 1;
    }
    const uint32_t entry = le32(header + 16), load = le32(header + 24);
    language_test::DiscPair pair(0);
    language_test::Bytes& exe = pair.usa_exe();
    // The program's code from its entry on; below it the USA texts and the call site stay.
    const size_t from = 2048 + (entry - load);
    if (entry < load || from > program.size() || executable_offset(entry) + (program.size() - from) > exe.size()) {
        std::fprintf(stderr, "vt_front_discs: the program does not fit the USA executable\n");
        return 1;
    }
    std::copy(program.begin() + long(from), program.end(), exe.begin() + long(executable_offset(entry)));
    std::copy(header, header + 2048, exe.begin());
    put_le32(exe.data() + 24, 0x80010000u);
    put_le32(exe.data() + 28, uint32_t(exe.size() - 2048));
    pair.build();
    const std::string folder = argv[2];
    if (!write_file(folder + "/vtlayout-front.exe", std::string(exe.begin(), exe.end())) ||
        !write_disc(folder, "vtlayout-front", pair.usa.iso) || !write_disc(folder, "vtlayout-front-fr", pair.other.iso)) {
        std::fprintf(stderr, "vt_front_discs: cannot write into %s\n", argv[2]);
        return 1;
    }
    return 0;
}
