/* Load acceleration of the CD-ROM drive and load detection. The drive's delays shrink by
 * a speed divisor (0: instant, a budget of sectors per frame), a warm route reads a known
 * sequence of Setloc targets at its own rate, and a post-load boost keeps delays short
 * for 180 frames after a state load. What the guest reads never changes, and XA audio
 * (mode bits 3 and 6, or a playing stream) keeps the drive's real speed. */
#ifndef MORVELANT_DEVICES_CDROM_ACCEL_H
#define MORVELANT_DEVICES_CDROM_ACCEL_H
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CDROM_MAX_ROUTES 16
#define CDROM_ROUTE_ENTRIES 64
#define CDROM_ACTIVITY_RECORDS 128
/* One NTSC frame: instant mode spreads it over the budget. */
#define CDROM_INSTANT_FRAME_CYCLES 564480
#define CDROM_MIN_DELAY 500
#define CDROM_BOOST_FRAMES 180
#define CDROM_BOOST_CAP 4096
/* Reads closer than this many frames belong to one burst. */
#define CDROM_ACTIVITY_GAP_FRAMES 30

/* One burst of sector reads. */
typedef struct cdrom_activity_record {
    uint32_t start_frame, end_frame; /* guest frames */
    uint64_t start_ms, end_ms;       /* host monotonic milliseconds */
    uint32_t sectors;
    int32_t rate;    /* the route's rate while one ran, else the instant budget */
    int32_t divisor; /* 0 while a route ran, else the speed divisor */
} cdrom_activity_record;

/* Delays of the drive as load acceleration shapes them (first and following sectors:
 * the read form). */
int cdrom_scaled_delay(int cycles);
int cdrom_scaled_read_delay(int cycles);

/* The divisor in force: 1 real speed, 2 or 4 faster, 0 instant. Start-up sets the
 * pending one; it takes effect when the guest first enters the game's code, so that the
 * BIOS boot keeps real timing. Forcing sets the one in force at once. */
void cdrom_set_speed_divisor(int32_t divisor);
void cdrom_latch_speed_divisor(void);
void cdrom_force_speed_divisor(int32_t divisor);
int32_t cdrom_speed_divisor(void);
/* The instant budget in sectors per frame, clamped to 1..4096. */
void cdrom_set_delay_cap(int32_t sectors_per_frame);
int32_t cdrom_delay_cap(void);

/* Warm routes: a Setloc to arm_lba arms the route, Setlocs to its entries in order then
 * read at `rate` sectors per frame. 1 when added; refused (0) for null entries, a count
 * outside 1..64, a negative arm LBA or a full table. */
int cdrom_add_route(int32_t arm_lba, const int32_t* entries, int32_t count, int32_t rate);
void cdrom_routes_enable(int32_t on);
/* The route state as a JSON fragment without braces; the length written (0 when
 * nothing is). */
int cdrom_routes_json(char* buffer, int size);
/* The reader's waits on the route's sectors and the cycles they took; outputs may be null. */
void cdrom_route_consumer_waits(uint64_t* waits, uint64_t* cycles);

/* Post-load boost. */
void cdrom_arm_savestate_boost(void);
void cdrom_boost_tick(void);
void cdrom_set_boost_suppressed(int32_t on);
int cdrom_boost_remaining(void);
int cdrom_boost_active(void);

/* Load detection: 1 while data sectors are read or were read within the last 30 frames
 * (never while an XA stream plays); the records begun; the newest `max` records, newest
 * first. */
int cdrom_recent_activity(void);
uint32_t cdrom_activity_count(void);
int cdrom_activity_copy(cdrom_activity_record* records, int max);

#ifdef __cplusplus
}
#endif
#endif
