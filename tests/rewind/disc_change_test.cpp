// Two demo discs of ours with different serials: selecting disc 2 in the middle of the
// long demo cycles the lid, the drive reads disc 2, the slot names gain "_disc2" and the
// rewind ring empties; a disc 2 that is missing leaves disc 1 in the drive and all else
// as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "devices/cdrom/cdrom_internal.h"
#include "devices/cdrom/cdrom_roster.h"
#include "devices/disc/iso9660.h"
#include "rewind_fixture.h"
#include "temp_dir.h"

using namespace state_test;

namespace {

// The -1 values match no expected result, so a run that never reaches the disc change fails the
// checks. A closed_at of 0 means that the lid has not been seen closed.
struct Seen {
    int status = -1, snapshots_before = 0, snapshots_after = -1;
    uint8_t irq_flag = 0, response[2] = {};
    uint64_t selected_at = 0, close_due = 0, closed_at = 0;
    bool lid_opened = false;
};

std::string slot_name() {
    char path[600] = {};
    savestate_slot_path(0, path, sizeof path);
    return path;
}

// The boot program's name in SYSTEM.CNF of the disc in the drive, read by the drive.
std::string booted_serial() {
    // An empty drive, a missing file, a failed read and a text without a serial all give an empty
    // string, which matches no expected serial.
    iso_dir_entry e{};
    if (!cdrom.disc || !cd_image_find_file(cdrom.disc, "SYSTEM.CNF", &e)) return "";
    uint8_t sector[2048] = {};
    if (!cdrom_read_user_run(e.lba, 1, sector)) return "";
    // A full sector has no terminating zero, so the length is capped at its 2048 bytes.
    const std::string text(reinterpret_cast<const char*>(sector), strnlen(reinterpret_cast<const char*>(sector), 2048));
    const size_t at = text.find("SLUS_");
    // "SLUS_999.98" is 11 characters long.
    return at == std::string::npos ? "" : text.substr(at, 11);
}

TEST(DiscChange, SelectingTheSecondDiscMidRun) {
    struct Case {
        const char* second;
        int status, index;
        const char* token, *serial;
        bool lid, emptied;
    } cases[] = {
        {"demo_long_disc2.cue", DISC_CHANGE_OK, 2, "_disc2", "SLUS_999.98", true, true},
        {"missing_disc2.cue", DISC_CHANGE_OPEN_FAILED, 1, "_disc1", "SLUS_999.99", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        vt_test::TempDir dir;
        // Held outside the callback because the path array points into these strings.
        const std::string one = guest_file("demo_long.cue"), two = guest_file(c.second);
        cpu_state cpu{};
        Seen seen;
        int frames = 0;
        rewind_test::run_demo(cpu, dir.path(), [&] {
            ++frames;
            // Late enough for the ring to hold a snapshot, which the check on snapshots_before
            // requires; otherwise an emptied ring would prove nothing.
            if (frames == 40) {
                const char* paths[] = {one.c_str(), two.c_str()};
                disc_roster_reset();
                disc_roster_set(paths, 2, 1);
                disc_roster_links links{};
                savestate_fill_disc_links(&links);
                disc_roster_set_links(&links);
                // Starts at disc 1, so the failed change must leave "_disc1" in the slot name.
                savestate_set_disc_token(1);
                seen.snapshots_before = rewind_snapshot_count();
                seen.selected_at = sched_now();
                seen.status = disc_roster_select(2, DISC_CHANGE_MENU);
                seen.snapshots_after = rewind_snapshot_count();
                // Read in the same callback as the selection, before the guest runs on and can
                // acknowledge the interrupt or take the response.
                seen.irq_flag = cdrom.irq_flag & 7;
                std::memcpy(seen.response, cdrom.response_fifo, 2);
                seen.lid_opened = cdrom.lid_open != 0;
                seen.close_due = cdrom.lid_close_due;
            }
            // Looked at once a frame and kept only the first time, so it is later than the actual
            // closing; that is why only its being set is checked.
            if (seen.lid_opened && !seen.closed_at && !cdrom.lid_open) seen.closed_at = sched_now();
            return frames < 200;
        });
        EXPECT_EQ(seen.status, c.status);
        EXPECT_EQ(disc_roster_index(), c.index);
        EXPECT_NE(slot_name().find(c.token), std::string::npos) << slot_name();
        EXPECT_EQ(booted_serial(), c.serial);
        EXPECT_EQ(cdrom_disc_present(), 1);
        EXPECT_GT(seen.snapshots_before, 0);
        EXPECT_EQ(seen.snapshots_after, c.emptied ? 0 : seen.snapshots_before);
        EXPECT_EQ(seen.lid_opened, c.lid);
        if (c.lid) {
            // Interrupt 5 is the drive's error response; status 0x11 combines lid open (0x10) with
            // error (0x01).
            EXPECT_EQ(seen.irq_flag, 5);
            EXPECT_EQ(seen.response[0], 0x11);
            EXPECT_EQ(seen.response[1], 0x08);
            EXPECT_EQ(seen.close_due - seen.selected_at, uint64_t(CDROM_LID_CLOSE_CYCLES));
            EXPECT_GT(seen.closed_at, 0u) << "the lid closed within the run";
        }
        // The roster and the rewind state are global and would otherwise carry over into the next
        // case.
        disc_roster_reset();
        rewind_test::stop_rewind();
    }
}

}  // namespace
