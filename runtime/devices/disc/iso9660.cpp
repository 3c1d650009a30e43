/*
 * Reads the ISO 9660 volume descriptor and directories of an open image and finds and copies files
 * from it. cd_image_read_volume must succeed first, because lookups start from the root position
 * it stores in the image. cd_image_read_dir turns directory sectors into entries; listing, lookup
 * and file reading build on it. Sectors come straight from cd_image_read_user, so the hooks and
 * mod patches of the disc API do not take part.
 */
#include "devices/disc/iso9660.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// ISO 9660 puts its volume descriptors from sector 16 on, after the system area.
constexpr uint32_t kPvdLba = 16;
// No real directory comes near this; a damaged length must not make us read the whole disc.
constexpr uint64_t kMaxDirectoryBytes = 512ull * CD_USER_SECTOR_BYTES;

uint32_t le32(const uint8_t* p) {
    // Each byte is widened before the shift; as a plain int, a high top byte would be shifted into
    // the sign bit.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

char upper_byte(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_name(const char* a, const std::string& b) {
    const size_t n = std::strlen(a);
    if (n != b.size()) return false;
    for (size_t i = 0; i < n; ++i)
        if (upper_byte(a[i]) != upper_byte(b[i])) return false;
    return true;
}

/* The bytes the image holds from lba to its end. */
uint64_t bytes_held_from(const cd_image* image, uint32_t lba) {
    const uint32_t count = cd_image_sector_count(image);
    // The test keeps the unsigned subtraction from wrapping. In an image of 1000 sectors, lba 998
    // leaves 2 * 2048 = 4096 bytes.
    return lba < count ? static_cast<uint64_t>(count - lba) * CD_USER_SECTOR_BYTES : 0;
}

std::vector<iso_dir_entry> root_entries(cd_image* image) {
    return cd_image_read_dir(image, image->root_lba, image->root_length);
}

/* The entries of the root's first folder named like folder; empty when there is none. */
std::vector<iso_dir_entry> folder_entries(cd_image* image, const std::string& folder) {
    for (const iso_dir_entry& e : root_entries(image))
        if (e.directory && same_name(e.name, folder))
            return cd_image_read_dir(image, e.lba, e.length ? e.length : CD_USER_SECTOR_BYTES);
    return {};
}

bool find_file(cd_image* image, const std::string& path, iso_dir_entry* entry) {
    if (!cd_image_is_open(image)) return false;
    // The path is split once, at its first '/', or at its first '\' if it has no '/'. Only one
    // folder level is therefore resolved: "A/B/C" looks for an entry "B/C" in folder A.
    size_t sep = path.find('/');
    if (sep == std::string::npos) sep = path.find('\\');
    std::vector<iso_dir_entry> entries;
    std::string name = path;
    if (sep == std::string::npos) {
        entries = root_entries(image);
    } else {
        const std::string folder = path.substr(0, sep);
        name = path.substr(sep + 1);
        // A leading separator leaves the folder name empty, which means the root.
        entries = folder.empty() ? root_entries(image) : folder_entries(image, folder);
    }
    for (const iso_dir_entry& e : entries) {
        if (same_name(e.name, name)) {
            *entry = e;
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<iso_dir_entry> cd_image_read_dir(cd_image* image, uint32_t lba, uint32_t length) {
    std::vector<iso_dir_entry> out;
    if (!cd_image_is_open(image) || lba == 0 || length == 0) return out;
    // The length on the disc is not relied on: it is capped by what the image holds and by the
    // directory limit.
    const uint64_t size = std::min({static_cast<uint64_t>(length), bytes_held_from(image, lba), kMaxDirectoryBytes});
    if (size == 0) return out;
    // Rounds up to whole sectors: 3000 bytes need 2.
    const uint32_t sectors = static_cast<uint32_t>((size + CD_USER_SECTOR_BYTES - 1) / CD_USER_SECTOR_BYTES);
    std::vector<uint8_t> buf(static_cast<size_t>(sectors) * CD_USER_SECTOR_BYTES);
    for (uint32_t i = 0; i < sectors; ++i)
        if (!cd_image_read_user(image, lba + i, buf.data() + static_cast<size_t>(i) * CD_USER_SECTOR_BYTES))
            return out;

    size_t e = 0;
    while (e < size) {
        const uint8_t n = buf[e];
        if (n == 0) {
            // Records never cross sectors: the rest of this sector is padding.
            if (e % CD_USER_SECTOR_BYTES == 0) break;
            // From offset 2000 this moves on to 2048, the start of the next sector.
            e = (e / CD_USER_SECTOR_BYTES + 1) * CD_USER_SECTOR_BYTES;
            continue;
        }
        const size_t record = e;
        // The offset advances before the checks below, so a skipped record cannot stall the loop.
        e += n;
        if (e > buf.size()) break;
        // The name length is byte 32 of a record, so a shorter record has no name to read.
        if (n <= 32) continue;
        const uint8_t* r = buf.data() + record;
        // The name must fit its record and the buffer: a record of 34 bytes leaves 1 byte of name,
        // whatever byte 32 says.
        size_t id_len = std::min<size_t>({r[32], static_cast<size_t>(n) - 33, buf.size() - (record + 33)});
        if (id_len == 0) continue;
        const uint8_t* id = r + 33;
        // The one-byte names 0 and 1 stand for the directory itself and its parent.
        if (id_len == 1 && (id[0] == 0 || id[0] == 1)) continue;
        const void* semicolon = std::memchr(id, ';', id_len);
        // Cuts the version number, so "README.TXT;1" is listed, and must be looked up, as
        // "README.TXT".
        if (semicolon) id_len = static_cast<size_t>(static_cast<const uint8_t*>(semicolon) - id);
        iso_dir_entry entry{};
        std::memcpy(entry.name, id, std::min<size_t>(id_len, ISO_NAME_MAX));
        entry.lba = le32(r + 2);
        // A file that starts past the end of the image gets length 0.
        entry.length = static_cast<uint32_t>(std::min<uint64_t>(le32(r + 10), bytes_held_from(image, entry.lba)));
        entry.directory = (r[25] & 0x02) != 0;
        out.push_back(entry);
    }
    return out;
}

std::vector<iso_dir_entry> cd_image_list_dir(cd_image* image, const std::string& folder) {
    if (!cd_image_is_open(image)) return {};
    return folder.empty() ? root_entries(image) : folder_entries(image, folder);
}

extern "C" {

bool cd_image_read_volume(cd_image* image) {
    if (!cd_image_is_open(image)) return false;
    uint8_t pvd[CD_USER_SECTOR_BYTES];
    if (!cd_image_read_user(image, kPvdLba, pvd)) return false;
    if (pvd[0] != 1 || std::memcmp(pvd + 1, "CD001", 5) != 0) return false;
    std::string label;
    // The label field is 32 bytes long. Inner spaces are dropped along with the padding, so "MY
    // DISC" becomes "MYDISC".
    for (size_t i = 40; i < 72; ++i)
        if (pvd[i] != 0x00 && pvd[i] != 0x20) label.push_back(static_cast<char>(pvd[i]));
    image->volume_label = label;
    // The root's directory record starts at byte 156, with its LBA at offset 2 and its length at
    // offset 10.
    image->root_lba = le32(pvd + 158);
    image->root_length = le32(pvd + 166);
    return true;
}

bool cd_image_find_file(cd_image* image, const char* path, iso_dir_entry* entry) {
    if (!path || !entry) return false;
    try {
        // Building the string and the entry lists can throw, and an exception must not leave a
        // function with C linkage.
        return find_file(image, path, entry);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "morvelant: cannot look up \"%s\" on the disc: %s\n", path, e.what());
        return false;
    }
}

size_t cd_image_read_file(cd_image* image, const char* path, uint8_t* buffer, size_t max) {
    iso_dir_entry entry{};
    if (!buffer || !cd_image_find_file(image, path, &entry)) return 0;
    const size_t n = std::min<size_t>(max, entry.length);
    uint8_t sector[CD_USER_SECTOR_BYTES];
    size_t copied = 0;
    for (uint32_t lba = entry.lba; copied < n; ++lba) {
        // A failed read ends the copy, so the result may be less than the file's length; callers
        // have to compare the two.
        if (!cd_image_read_user(image, lba, sector)) break;
        const size_t take = std::min<size_t>(CD_USER_SECTOR_BYTES, n - copied);
        // Going through the local sector keeps the last part within the caller's buffer: 5000
        // bytes are copied as 2048, 2048 and 904.
        std::memcpy(buffer + copied, sector, take);
        copied += take;
    }
    return copied;
}

}  // extern "C"
