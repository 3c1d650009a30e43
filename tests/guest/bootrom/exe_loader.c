/* The boot road: the drive, the volume, SYSTEM.CNF, the boot file's PS-X EXE header, its
 * text and BSS, then its entry, gp and sp for the reset code to start it. Every size from
 * the disc is checked against the RAM the program may occupy before anything is written. */
#include "boot_road.h"
#include "bootrom.h"
#include "kcalls.h"
#include "system_cnf.h"

#define EXE_HEADER_BYTES 2048

typedef struct boot_exe {
    unsigned entry, gp, sp;
} boot_exe;

unsigned char boot_sector[SECTOR_BYTES] __attribute__((aligned(4)));

/* [address, address + size) lies in the RAM a boot program may occupy (any RAM segment). */
static int loadable(unsigned address, unsigned size) {
    const unsigned segment = address >> 29;
    if (segment != 0 && segment != 4 && segment != 5) return 0;
    const unsigned phys = address & 0x1FFFFFFF;
    return phys >= BOOT_LOAD_LOW && phys <= BOOT_LOAD_HIGH && size <= BOOT_LOAD_HIGH - phys;
}

static int is_exe(const unsigned char* h) {
    static const char magic[] = "PS-X EXE";
    for (int i = 0; i < 8; ++i)
        if (h[i] != (unsigned char)magic[i]) return 0;
    return 1;
}

/* The header sector, then the text sector by sector straight into place, as a console
 * BIOS loads it. */
static int load_text(const iso_file* file, const system_cnf* cnf, boot_exe* out) {
    if (file->size < EXE_HEADER_BYTES) return BOOT_FAIL_NOT_EXE;
    int r = cd_read_start(file->lba);
    if (!r) r = cd_read_next(boot_sector, SECTOR_BYTES);
    if (r) return r;
    const unsigned char* h = boot_sector;
    if (!is_exe(h)) return BOOT_FAIL_NOT_EXE;
    const unsigned taddr = le32(h + 0x18), tsize = le32(h + 0x1C);
    const unsigned baddr = le32(h + 0x28), bsize = le32(h + 0x2C);
    const unsigned saddr = le32(h + 0x30), ssize = le32(h + 0x34);
    out->entry = le32(h + 0x10);
    out->gp = le32(h + 0x14);
    out->sp = cnf->has_stack ? cnf->stack : saddr ? saddr + ssize : BOOT_DEFAULT_SP;
    boot_set(BOOT_ENTRY_OFF, out->entry);
    boot_set(BOOT_TADDR_OFF, taddr);
    boot_set(BOOT_TSIZE_OFF, tsize);
    if (tsize > file->size - EXE_HEADER_BYTES || (taddr & 3) || !loadable(taddr, tsize) ||
        (bsize && !loadable(baddr, bsize)))
        return BOOT_FAIL_BAD_SIZE;
    boot_set(BOOT_STAGE_OFF, BOOT_STAGE_HEADER);
    for (unsigned at = 0; at < tsize; at += SECTOR_BYTES) {
        const unsigned left = tsize - at;
        r = cd_read_next((void*)(taddr + at), left < SECTOR_BYTES ? left : SECTOR_BYTES);
        if (r) return r;
    }
    if (bsize) k_bzero((void*)baddr, bsize);
    return 0;
}

static int road(boot_exe* exe) {
    int r = cd_open();
    if (r) return r;
    boot_set(BOOT_STAGE_OFF, BOOT_STAGE_DRIVE);
    iso_file root, file;
    if ((r = iso_open_volume(&root))) return r;
    boot_set(BOOT_STAGE_OFF, BOOT_STAGE_VOLUME);

    r = iso_find(&root, "SYSTEM.CNF", 10, &file);
    if (r == BOOT_FAIL_NO_FILE || (!r && file.is_dir)) return BOOT_FAIL_NO_CONFIG;
    if (r) return r;
    if ((r = cd_read_sector(file.lba, boot_sector))) return r;
    boot_set(BOOT_STAGE_OFF, BOOT_STAGE_CONFIG);
    system_cnf cnf;
    parse_system_cnf((const char*)boot_sector, file.size < SECTOR_BYTES ? file.size : SECTOR_BYTES, &cnf);
    if (!cnf.boot_length) return BOOT_FAIL_NO_BOOT;

    r = iso_find(&root, cnf.boot, cnf.boot_length, &file);
    if (!r && file.is_dir) r = BOOT_FAIL_NO_FILE;
    if (r) return r;
    boot_set(BOOT_STAGE_OFF, BOOT_STAGE_FILE);
    r = load_text(&file, &cnf, exe);
    cd_read_stop();
    if (r) return r;
    k_flush_cache();
    boot_set(BOOT_STAGE_OFF, BOOT_STAGE_LOADED);
    return 0;
}

int boot_disc(unsigned* entry) {
    boot_exe exe;
    const int r = road(&exe);
    cd_close();
    if (r) return r;
    boot_set(BOOT_SP_OFF, exe.sp);
    boot_set(BOOT_GP_OFF, exe.gp);
    boot_set(BOOT_STAGE_OFF, BOOT_STAGE_STARTED);
    boot_mirror_results();
    *entry = exe.entry;
    return 0;
}
