/* The boot ROM's road from a disc: the CD-ROM driver, the ISO 9660 lookup and the
 * PS-X EXE loader. Each step answers 0 or a BOOT_FAIL_* reason. */
#ifndef VT_BOOT_ROAD_H
#define VT_BOOT_ROAD_H

#define SECTOR_BYTES 2048

/* The one sector buffer every read goes through. */
extern unsigned char boot_sector[SECTOR_BYTES];

void boot_set(unsigned off, unsigned value); /* a result word */
void boot_mirror_results(void);              /* the result words into the scratchpad */
unsigned le32(const unsigned char* p);

/* CD-ROM: a drive with a disc, then reads of consecutive sectors from one LBA. */
int cd_open(void);
int cd_read_start(unsigned lba);
/* The first `bytes` (at most 2048) of the next sector, to a word-aligned buffer. */
int cd_read_next(void* buffer, unsigned bytes);
void cd_read_stop(void);
void cd_close(void); /* waits until the last stop has completed */
int cd_read_sector(unsigned lba, void* buffer);

/* ISO 9660: a file or directory extent. */
typedef struct iso_file {
    unsigned lba;
    unsigned size;
    unsigned is_dir;
} iso_file;

/* Reads the primary volume descriptor and gives the root directory. */
int iso_open_volume(iso_file* root);
/* Finds a path below `dir`, components split by backslashes or slashes; names compare
 * without their ";version" and in any letter case. BOOT_FAIL_NO_FILE when missing. */
int iso_find(const iso_file* dir, const char* path, unsigned length, iso_file* out);

/* The whole road: 0 with the program's entry (its gp and sp in the result words), or the
 * reason it stopped. */
int boot_disc(unsigned* entry);

#endif
