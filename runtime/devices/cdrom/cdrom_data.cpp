// The data path: one sector fetched from the disc and classified, the ring slot it goes
// to, the data FIFO the guest drains and the DMA channel 3 word source.
#include <cstdlib>
#include <cstring>

#include "devices/cdrom/cdrom_internal.h"
#include "devices/cdrom/cdrom_services.h"
#include "devices/dma/dma.h"

namespace {

bool dma_trace_on() {
    // The variable is read once, at the first call; changing it later has no effect. Unset, empty
    // or starting with 0 means off.
    static const bool on = [] {
        const char* v = std::getenv("PSX_CD_DMA_TRACE");
        return v && v[0] && v[0] != '0';
    }();
    return on;
}

struct Fetched {
    uint8_t raw[CD_RAW_SECTOR_BYTES];
    uint8_t user[CD_USER_SECTOR_BYTES];
    bool have_raw;
};
// One shared buffer, refilled by each read_disc() and valid until the next. raw holds this sector
// only when have_raw is set.
Fetched fetched;

// The user area is defined on every path: with no disc, a negative LBA or a failed read it is all
// zeros.
void read_disc(int32_t lba) {
    Fetched& f = fetched;
    f.have_raw = false;
    std::memset(f.user, 0, sizeof f.user);
    if (!cdrom.disc || lba < 0) return;
    // The raw form is tried first because only it carries the header and subheader that classify
    // the sector.
    if (disc_read_raw(cdrom.disc, uint32_t(lba), f.raw, sizeof f.raw)) {
        f.have_raw = true;
        std::memcpy(f.user, f.raw + CD_MODE2_USER_OFFSET, sizeof f.user);
    } else if (!disc_read_user(cdrom.disc, uint32_t(lba), f.user, sizeof f.user)) {
        std::memset(f.user, 0, sizeof f.user);
    }
}

// Fills the slot by the sector-size bit of the mode; returns the length.
int32_t fill_slot(uint8_t* out, int32_t m, int32_t s, int32_t f) {
    std::memset(out, 0, CDROM_SECTOR_BYTES);
    if (!(cdrom.mode & CDROM_MODE_RAW_SIZE)) {
        std::memcpy(out, fetched.user, CD_USER_SECTOR_BYTES);
        return CD_USER_SECTOR_BYTES;
    }
    if (fetched.have_raw) {
        // Skips the 12 sync bytes: 2352 - 12 = 2340.
        std::memcpy(out, fetched.raw + 12, CDROM_SECTOR_BYTES);
        return CDROM_SECTOR_BYTES;
    }
    // With user data only, a header is rebuilt from the address, marked mode 2. The eight
    // subheader bytes stay 0 and the data starts at 12, as in a real sector, for a length of 2060.
    out[0] = cdrom_bcd(uint32_t(m));
    out[1] = cdrom_bcd(uint32_t(s));
    out[2] = cdrom_bcd(uint32_t(f));
    out[3] = 0x02;
    std::memcpy(out + 12, fetched.user, CD_USER_SECTOR_BYTES);
    return 12 + CD_USER_SECTOR_BYTES;
}

}  // namespace

// Returns 1 when the sector went into the ring for the guest, 0 when the XA player took it or the
// filter held it back. last_sector is updated either way.
int cdrom_fetch_sector(int32_t m, int32_t s, int32_t f) {
    const int32_t lba = cdrom_msf_to_lba(m, s, f);
    read_disc(lba);
    cdrom_last_sector info{};
    info.lba = lba;
    info.frame = cdrom_guest_frame();
    info.mode = cdrom.mode;
    info.have_raw = fetched.have_raw;
    if (fetched.have_raw) {
        info.header_mode = fetched.raw[15];
        // Only mode 2 sectors have a subheader; for others the fields stay 0 and the submode tests
        // below fail.
        if (info.header_mode == 2) {
            info.file = fetched.raw[16];
            info.channel = fetched.raw[17];
            info.submode = fetched.raw[18];
            info.coding = fetched.raw[19];
        }
    }
    const int played = fetched.have_raw ? cdrom_xa_offer(fetched.raw, lba) : 0;
    // Submode bit 0x40 is real time and 0x04 audio; both must be set.
    const bool realtime_audio = (info.submode & 0x44) == 0x44;
    const bool delivered =
        !played && !((cdrom.mode & CDROM_MODE_XA_FILTER) && info.header_mode == 2 && realtime_audio);

    // End of file on an audio sector. With the filter on, only the selected file and channel may
    // end the stream.
    if ((info.submode & 0x84) == 0x84 &&
        (!(cdrom.mode & CDROM_MODE_XA_FILTER) ||
         (info.file == cdrom.filter_file && info.channel == cdrom.filter_channel))) {
        cdrom.xa_end_pending = 1;
        if (cdrom.mode & CDROM_MODE_AUTOPAUSE) cdrom_stop_reading();
    }

    if (delivered) {
        // ring_write names the newest slot, so it moves on before the fill; after 7 comes 0.
        const int32_t slot = (cdrom.ring_write + 1) % CDROM_RING_SLOTS;
        cdrom_ring_slot& r = cdrom.ring[slot];
        // The slot about to be overwritten held a sector that never reached the FIFO.
        if (r.len > 0 && r.loaded < r.len) ++cdrom.ring_dropped;
        r.len = fill_slot(r.data, m, s, f);
        r.loaded = 0;
        cdrom.ring_write = slot;
        std::memcpy(cdrom.last_sector_copy, r.data, CDROM_SECTOR_BYTES);
        info.size = r.len;
        cdrom_activity_note(lba, r.len);
    } else {
        std::memset(cdrom.last_sector_copy, 0, CDROM_SECTOR_BYTES);
        std::memcpy(cdrom.last_sector_copy, fetched.user, CD_USER_SECTOR_BYTES);
        info.size = CD_USER_SECTOR_BYTES;
    }
    cdrom.last_sector = info;
    cdrom_sector_ring_record(cdrom.last_sector_copy, delivered, played);
    cdrom_event_record('S', 0, uint32_t(lba), 0);
    if (!delivered)
        cdrom_event_record('s', 0,
                           uint32_t(info.file) << 24 | uint32_t(info.channel) << 16 | uint32_t(info.submode) << 8 |
                               info.coding,
                           0);
    return delivered ? 1 : 0;
}

int cdrom_fifo_has_data(void) { return cdrom.fifo.sector_size > 0 && cdrom.fifo.sector_read_pos < cdrom.fifo.sector_size; }

int cdrom_ring_waiting(void) { return cdrom.ring_read != cdrom.ring_write; }

void cdrom_fifo_clear(void) {
    cdrom.fifo.sector_size = 0;
    cdrom.fifo.sector_read_pos = 0;
}

// Needs request bit 0x80 and a drained FIFO, so unread bytes are never replaced. force allows a
// slot that was already loaded to be loaded again.
void cdrom_fifo_load(int force) {
    if (!(cdrom.request & 0x80) || cdrom_fifo_has_data()) return;
    cdrom_ring_slot& r = cdrom.ring[cdrom.ring_read];
    if (r.len == 0 || (!force && r.loaded == r.len)) return;
    std::memcpy(cdrom.fifo.data, r.data, CDROM_SECTOR_BYTES);
    cdrom.fifo.sector_size = r.len;
    cdrom.fifo.sector_read_pos = 0;
    // Marks the slot as used, which stops an unforced second load and keeps it out of the dropped
    // count.
    r.loaded = r.len;
}

extern "C" {

int cdrom_dma_fetch(void) {
    if (dma_cdrom_active() && (cdrom.request & 0x80) && !cdrom_fifo_has_data()) cdrom_fifo_load(0);
    if (!(cdrom.request & 0x80)) return 0;
    if (!cdrom_fifo_has_data() && cdrom_ring_waiting()) ++cdrom.ring_starved;
    // A remainder under four bytes is not offered, matching the test in cdrom_dma_read_word().
    return cdrom.fifo.sector_size - cdrom.fifo.sector_read_pos >= 4 ? 1 : 0;
}

uint32_t cdrom_dma_read_word(void) {
    cdrom_fifo& q = cdrom.fifo;
    if (!(cdrom.request & 0x80) || q.sector_size - q.sector_read_pos < 4) return 0;
    const uint8_t* b = q.data + q.sector_read_pos;
    const uint32_t w = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    q.sector_read_pos += 4;
    if (dma_trace_on()) cdrom_event_record('D', 0, w, 4);
    return w;
}

uint32_t cdrom_dma_words_pending(void) {
    // Counts the loaded sector's full size, rounded up, whatever has been read of it: 2048 bytes
    // give 512 and 2340 give 585. With an empty FIFO the mode's sector size decides.
    if (cdrom.fifo.sector_size > 0) return uint32_t(cdrom.fifo.sector_size + 3) / 4;
    return (cdrom.mode & CDROM_MODE_RAW_SIZE) ? 585u : 512u;
}

}  // extern "C"
