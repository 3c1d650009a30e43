/* The boot road's CD-ROM driver: commands through the index, parameter and command
 * registers, answers by polling the interrupt flag, sectors through DMA channel 3.
 * Every wait is bounded, so a drive that stops answering ends the road, not the boot. */
#include "boot_road.h"
#include "bootrom.h"
#include "guest.h"

#define CD_STATUS 0x1F801800
#define CD_REG1 0x1F801801
#define CD_REG2 0x1F801802
#define CD_REG3 0x1F801803
#define DMA_DPCR 0x1F8010F0
#define DMA3_MADR 0x1F8010B0
#define DMA3_BCR 0x1F8010B4
#define DMA3_CHCR 0x1F8010B8

#define POLLS 2000000u      /* polls of an answer or a transfer before the drive counts as broken */
#define STRAY_SECTORS 8     /* sector answers of a read being stopped that a command may meet */

enum { CMD_GETSTAT = 0x01, CMD_SETLOC = 0x02, CMD_READN = 0x06, CMD_PAUSE = 0x09, CMD_SETMODE = 0x0E };
enum { INT_DATA = 1, INT_ACK = 3 };

static unsigned char response[16];  /* the last answer; its first byte is the drive status */
static unsigned pause_pending;      /* a Pause whose completion has not come yet */
#ifdef BOOT_STUB_VECTOR
static unsigned answers;            /* answers taken, against the interrupts the kernel's handler took */
#endif

/* Waits for the next answer, keeps it and acknowledges it on the drive and on the
 * interrupt controller. Returns its interrupt code, 0 when none came. The stub ROM waits
 * for the answer's interrupt, which its kernel's handler takes and acknowledges. */
static int cd_answer(void) {
    REG8(CD_STATUS) = 1;
    for (unsigned n = 0; n < POLLS; ++n) {
#ifdef BOOT_STUB_VECTOR
        if (REG32(BOOT_CD_IRQS) == answers) continue;
#endif
        const int code = REG8(CD_REG3) & 7;
        if (!code) continue;
        for (unsigned i = 0; REG8(CD_STATUS) & 0x20; ++i) response[i & 15] = REG8(CD_REG1);
        REG8(CD_REG3) = 0x1F;
#ifdef BOOT_STUB_VECTOR
        ++answers;
#else
        REG32(I_STAT) = ~4u;
#endif
        return code;
    }
    return 0;
}

/* One command and its first answer (a read's sector answers met on the way are passed). */
static int cd_command(int cmd, const unsigned char* params, int count) {
    pause_pending = 0;  /* a new command cancels a waiting completion */
    REG8(CD_STATUS) = 0;
    for (int i = 0; i < count; ++i) REG8(CD_REG2) = params[i];
    REG8(CD_REG1) = cmd;
    for (int stray = 0; stray <= STRAY_SECTORS; ++stray) {
        const int code = cd_answer();
        if (code != INT_DATA) return code;
    }
    return 0;
}

static unsigned char bcd(unsigned v) { return (unsigned char)((v / 10) << 4 | v % 10); }

int cd_open(void) {
    pause_pending = 0;
#ifdef BOOT_STUB_VECTOR
    answers = REG32(BOOT_CD_IRQS);
#endif
    if ((REG8(CD_STATUS) & 0x18) != 0x18) return BOOT_FAIL_NO_DRIVE;  /* both FIFO bits of an idle drive */
    REG8(CD_STATUS) = 1;
    REG8(CD_REG2) = 0x1F;  /* every answer flags */
    REG8(CD_REG3) = 0x5F;  /* nothing flagged, no parameters */
    int code = cd_command(CMD_GETSTAT, 0, 0);
    /* The shell bit of a closed lid shows once after the lid moved. */
    if (code == INT_ACK && (response[0] & 0x10)) code = cd_command(CMD_GETSTAT, 0, 0);
    if (code != INT_ACK) return BOOT_FAIL_DRIVE;
    boot_set(BOOT_DRIVE_OFF, 0x100 | response[0]);
    if (response[0] & 0x10) return BOOT_FAIL_NO_DISC;
    const unsigned char mode = 0x80;  /* double speed, 2048-byte sectors */
    if (cd_command(CMD_SETMODE, &mode, 1) != INT_ACK) return BOOT_FAIL_DRIVE;
    REG32(DMA_DPCR) |= 0x8000;  /* channel 3 on */
    return 0;
}

int cd_read_start(unsigned lba) {
    const unsigned t = lba + 150;
    const unsigned char loc[3] = {bcd(t / 4500), bcd(t / 75 % 60), bcd(t % 75)};
    if (cd_command(CMD_SETLOC, loc, 3) != INT_ACK) return BOOT_FAIL_DRIVE;
    if (cd_command(CMD_READN, 0, 0) != INT_ACK) return BOOT_FAIL_DRIVE;
    return 0;
}

int cd_read_next(void* buffer, unsigned bytes) {
    if (cd_answer() != INT_DATA) return BOOT_FAIL_DRIVE;
    REG8(CD_STATUS) = 0;
    REG8(CD_REG3) = 0x80;  /* the sector into the data FIFO */
    unsigned n = 0;
    if (bytes >= 4) {
        REG32(DMA3_MADR) = (unsigned)buffer & 0x00FFFFFF;
        REG32(DMA3_BCR) = 0x00010000 | bytes / 4;
        REG32(DMA3_CHCR) = 0x11000000;  /* to RAM, start now */
        while ((REG32(DMA3_CHCR) & 0x01000000) && n < POLLS) ++n;
    }
    /* The odd bytes of a part of a sector from the FIFO itself. */
    unsigned char* tail = (unsigned char*)buffer + (bytes & ~3u);
    for (unsigned i = 0; i < (bytes & 3); ++i) tail[i] = REG8(CD_REG2);
    REG8(CD_STATUS) = 0;
    REG8(CD_REG3) = 0x00;
    return n < POLLS ? 0 : BOOT_FAIL_DRIVE;
}

void cd_read_stop(void) {
    if (cd_command(CMD_PAUSE, 0, 0) == INT_ACK) pause_pending = 1;
}

/* The drive handed on quiet: the last Pause has completed. */
void cd_close(void) {
    for (int stray = 0; pause_pending && stray <= STRAY_SECTORS; ++stray)
        if (cd_answer() != INT_DATA) break;
    pause_pending = 0;
}

int cd_read_sector(unsigned lba, void* buffer) {
    int r = cd_read_start(lba);
    if (!r) r = cd_read_next(buffer, SECTOR_BYTES);
    cd_read_stop();
    return r;
}
