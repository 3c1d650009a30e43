// Fuzz entry of the ISO 9660 reader: any bytes as a disc image of 2048-byte sectors, then
// the volume, the walk of the root and its folders, and the file lookups and reads the
// start-up makes. Every entry found must lie inside the image and every read inside its
// buffer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "devices/disc/cd_image.h"
#include "devices/disc/iso9660.h"
#include "fuzz_folder.h"

bool fuzz_iso9660(const uint8_t* data, size_t size) {
    const auto path = fuzz_support::write_input("volume.iso", data, size);
    cd_image image;
    bool sound = true;
    if (cd_image_open(&image, path.c_str())) {
        const uint32_t count = cd_image_sector_count(&image);
        auto inside = [&](const iso_dir_entry& e) {
            return e.lba < count && uint64_t(e.length) <= uint64_t(count - e.lba) * 2048;
        };
        for (const iso_dir_entry& e : cd_image_list_dir(&image, "")) {
            sound = sound && (e.length == 0 || inside(e));
            if (!e.directory) continue;
            for (const iso_dir_entry& f : cd_image_list_dir(&image, e.name)) sound = sound && (f.length == 0 || inside(f));
        }
        std::vector<uint8_t> buffer(8192);
        for (const char* name : {"SYSTEM.CNF", "MAIN.EXE", "DATA/FILE.BIN", "DATA"}) {
            iso_dir_entry e{};
            if (!cd_image_find_file(&image, name, &e)) continue;
            sound = sound && (e.length == 0 || inside(e));
            sound = sound && cd_image_read_file(&image, name, buffer.data(), buffer.size()) <= buffer.size();
        }
    }
    cd_image_destroy(&image);
    return sound;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_iso9660(data, size)) __builtin_trap();
    return 0;
}
#endif
