/* The boot road's ISO 9660 lookup: the primary volume descriptor at sector 16 and paths
 * through directory extents, one sector at a time through the sector buffer. */
#include "boot_road.h"
#include "bootrom.h"

#define VOLUME_LBA 16
#define ROOT_RECORD 156         /* the root directory's record inside the descriptor */
#define RECORD_FIXED 33         /* bytes of a directory record before its name */
#define DIR_SECTORS_MAX 64      /* a longer directory extent counts as malformed */

static int upper(int c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }
static int separator(int c) { return c == '\\' || c == '/'; }

/* A directory record of `room` bytes at r; 0 when it is well-formed. */
static int read_record(const unsigned char* r, unsigned room, iso_file* out) {
    const unsigned length = r[0], name_length = r[32];
    if (length < RECORD_FIXED + 1 || length > room || RECORD_FIXED + name_length > length)
        return BOOT_FAIL_DIRECTORY;
    out->lba = le32(r + 2);
    out->size = le32(r + 10);
    out->is_dir = (r[25] & 2) != 0;
    return 0;
}

/* The record's name without its ";version" and a bare trailing dot equals name[0, n). */
static int same_name(const unsigned char* r, const char* name, unsigned n) {
    const unsigned char* id = r + RECORD_FIXED;
    unsigned length = r[32];
    for (unsigned i = 0; i < length; ++i)
        if (id[i] == ';') length = i;
    if (length > 1 && id[length - 1] == '.') --length;
    if (length != n) return 0;
    for (unsigned i = 0; i < n; ++i)
        if (upper(id[i]) != upper(name[i])) return 0;
    return 1;
}

/* Searches one sector of directory records; 1 when found, 0 when not, or a failure. */
static int search_sector(unsigned room, const char* name, unsigned n, iso_file* out) {
    for (unsigned at = 0; at + RECORD_FIXED < room;) {
        const unsigned char* r = boot_sector + at;
        if (r[0] == 0) break;  /* the rest of the sector is padding */
        iso_file f;
        const int bad = read_record(r, room - at, &f);
        if (bad) return -bad;
        if (same_name(r, name, n)) {
            *out = f;
            return 1;
        }
        at += r[0];
    }
    return 0;
}

static int find_in(const iso_file* dir, const char* name, unsigned n, iso_file* out) {
    const unsigned sectors = dir->size / SECTOR_BYTES + (dir->size % SECTOR_BYTES != 0);
    if (sectors > DIR_SECTORS_MAX) return BOOT_FAIL_DIRECTORY;
    if (!sectors) return BOOT_FAIL_NO_FILE;
    int r = cd_read_start(dir->lba);
    for (unsigned s = 0; !r && s < sectors; ++s) {
        r = cd_read_next(boot_sector, SECTOR_BYTES);
        if (r) break;
        const unsigned left = dir->size - s * SECTOR_BYTES;
        const int found = search_sector(left < SECTOR_BYTES ? left : SECTOR_BYTES, name, n, out);
        if (found < 0) r = -found;
        else if (found) break;
        else if (s + 1 == sectors) r = BOOT_FAIL_NO_FILE;
    }
    cd_read_stop();
    return r;
}

int iso_open_volume(iso_file* root) {
    const int r = cd_read_sector(VOLUME_LBA, boot_sector);
    if (r) return r;
    static const char id[] = "\001CD001\001";
    for (int i = 0; i < 7; ++i)
        if (boot_sector[i] != (unsigned char)id[i]) return BOOT_FAIL_NO_VOLUME;
    if (read_record(boot_sector + ROOT_RECORD, 34, root) || !root->is_dir) return BOOT_FAIL_DIRECTORY;
    return 0;
}

int iso_find(const iso_file* dir, const char* path, unsigned length, iso_file* out) {
    iso_file at = *dir;
    unsigned i = 0;
    for (;;) {
        while (i < length && separator(path[i])) ++i;
        if (i == length) return BOOT_FAIL_NO_FILE;
        unsigned end = i;
        while (end < length && !separator(path[end])) ++end;
        if (!at.is_dir) return BOOT_FAIL_NO_FILE;
        iso_file next;
        const int r = find_in(&at, path + i, end - i, &next);
        if (r) return r;
        at = next;
        i = end;
        if (i == length) break;
    }
    *out = at;
    return 0;
}
