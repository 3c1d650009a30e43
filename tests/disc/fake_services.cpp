/*
 * Answers the disc service calls from one shared FakeServices object: a test fills its fields, the
 * functions read them at each call, and sector reads, layout reads and patches enter its log.
 * Logging comes before the argument checks, so a refused read is logged too. The object lives as
 * long as the process, so settings last until reset().
 */
#include "fake_services.h"

#include "devices/disc/disc_services.h"

namespace disc_test {
FakeServices& fake() {
    static FakeServices f;
    return f;
}
}  // namespace disc_test

using disc_test::fake;

extern "C" {

int mod_disc_track_count(void) { return fake().layout_tracks; }

uint32_t mod_disc_track_start(int n) {
    if (fake().layout_tracks == 0 || n < 0 || static_cast<size_t>(n) >= fake().layout_starts.size()) return 0;
    return fake().layout_starts[static_cast<size_t>(n)];
}

uint32_t mod_disc_extra_start(void) { return fake().extra_end; }

// Does not move an end backwards: with clamp_end 150, 100 becomes 150 and 200 stays.
uint32_t mod_disc_clamp_end(uint32_t lba) {
    if (fake().extra_end == 0) return lba;
    return lba > fake().clamp_end ? lba : fake().clamp_end;
}

int mod_disc_read_sector(uint32_t lba, int raw, uint8_t* buffer, size_t length) {
    fake().log.push_back("mod " + std::to_string(lba) + (raw ? " raw" : " user"));
    if (!buffer || length < (raw ? 2352u : 2048u) || !fake().mod_sector) return 0;
    return fake().mod_sector(lba, raw, buffer) ? 1 : 0;
}

int mod_disc_layout_read(uint32_t lba, uint8_t* buffer, size_t length, uint32_t* source) {
    fake().log.push_back("layout " + std::to_string(lba));
    if (!buffer || !source || length < 2352 || !fake().layout_read) return 0;
    return fake().layout_read(lba, buffer, source);
}

void mod_disc_patch_sector(uint32_t lba, int raw, uint8_t* data, size_t length) {
    fake().log.push_back("patch " + std::to_string(lba) + (raw ? " raw " : " user ") + std::to_string(length));
    // A raw sector has 24 bytes of sync, header and subheader before its user data.
    if (fake().patch) data[raw ? 24 : 0] = static_cast<uint8_t>(data[raw ? 24 : 0] + 1);
}

uint64_t host_span_now(void) { return 0; }

void host_span_record(uint32_t kind, uint64_t, uint64_t argument) {
    if (kind == HOST_SPAN_DISC_READ) fake().spans.push_back(static_cast<uint32_t>(argument));
}

}  // extern "C"
