// The disc roster: refusals by their statuses, the lid cycle of a change, the rewind and
// menu links, the callback, the mod plan's latch, the history and a disc that does not
// open, which leaves the drive as it was.
#include <cstring>
#include <string>
#include <vector>

#include "cdrom_driver.h"
#include "devices/cdrom/cdrom.h"
#include "devices/cdrom/cdrom_roster.h"
#include "devices/cdrom/cdrom_trace.h"
#include "devices/disc/disc_api.h"

namespace cdrom_test {
namespace {

using Bytes = std::vector<uint8_t>;

// What the roster told the rest of the emulator. It is a global because the link functions are
// plain pointers made from lambdas, which cannot capture the fixture. A token of -1 means none was
// given.
struct Links {
    int cleared = 0, invalidated = 0, token = -1, netplay = 0;
    std::vector<int> called;
} links;

class Roster : public CdromTest {
protected:
    void SetUp() override {
        // The base fixture goes first. The roster is global and outlives a test, so its state and
        // the link records are then cleared before anything can be recorded.
        CdromTest::SetUp();
        disc_roster_reset();
        links = Links{};
        // Static, so the table's address stays valid after SetUp returns, when the tests make the
        // roster call through it.
        static const disc_roster_links table = {
            [] {
                // An arbitrary count of dropped rewind states; it has to come back as
                // rewind_dropped in the change record.
                ++links.cleared;
                return 7;
            }, [] { ++links.invalidated; }, [](int n) { links.token = n; },
            [] { return links.netplay; }, nullptr};
        disc_roster_set_links(&table);
        disc_roster_set_callback([](void*, int n, const char*) { links.called.push_back(n); }, nullptr);
        for (auto& d : extra) paths.push_back(make_disc(d));
    }
    void TearDown() override {
        disc_roster_reset();
        CdromTest::TearDown();
    }
    // The roster of the mounted disc and the extra ones, the first in the drive.
    void roster(int count) {
        // count is at most 3, as there are only two extra discs: roster number 2 is paths[0] and
        // number 3 is paths[1].
        std::vector<const char*> p{disc.c_str()};
        for (int i = 1; i < count; ++i) p.push_back(paths[i - 1].c_str());
        disc_roster_set(p.data(), count, 1);
    }
    disc_change_record last() {
        disc_change_record h[DISC_CHANGE_HISTORY];
        const uint64_t n = disc_roster_history(h);
        EXPECT_GT(n, 0u);
        // The history is a ring and n counts all changes so far, so the newest lies at (n - 1)
        // modulo the size: after 40 changes with 32 slots, slot 7. At least one change must have
        // been recorded.
        return h[(n - 1) % DISC_CHANGE_HISTORY];
    }
    // The lid's notice now and its closing 67,737,600 cycles later.
    void expect_lid_cycle() {
        // Call this straight after the change, since the lid's time is measured from here.
        const uint64_t opened = now();
        const Answer a = next();
        EXPECT_EQ(a.code, 5);
        // Status 0x11 is the open lid, 0x10, with the error bit 0x01; 0x08 is the reason.
        EXPECT_EQ(a.bytes, (Bytes{0x11, 0x08}));
        EXPECT_EQ(cdrom_disc_present(), 0);
        // The cycles spent waiting for the notice are subtracted. Stopping one cycle short and
        // then passing one more pins the closing to its exact cycle.
        pass(CDROM_LID_CLOSE_CYCLES - (now() - opened) - 1);
        EXPECT_EQ(cdrom_disc_present(), 0);
        pass(1);
        EXPECT_EQ(cdrom_disc_present(), 1);
    }
    // For the cases where no lid notice may come: false after 1000 quiet cycles, or if another
    // code is flagged.
    bool lid_opened() { return wait_irq(1000) && flag() == 5; }
    vt_test::TempDir extra[2];
    std::vector<std::string> paths;
};

TEST_F(Roster, RefusalsAndReinsertsAsATable) {
    struct Case {
        int discs, select, reason;
        int status, from, to;
        bool lid, cleared;
        const char* what;
    } cases[] = {
        {1, 1, DISC_CHANGE_MENU, DISC_CHANGE_NO_ROSTER, 0, 0, false, false, "one disc: no roster"},
        {1, 0, DISC_CHANGE_HOTKEY_REINSERT, DISC_CHANGE_OK, 0, 0, true, false, "one disc: re-insert"},
        {3, 4, DISC_CHANGE_DEBUG_SELECT, DISC_CHANGE_OUT_OF_RANGE, 1, 1, false, false, "three discs: 4"},
        {3, -1, DISC_CHANGE_DEBUG_SELECT, DISC_CHANGE_OUT_OF_RANGE, 1, 1, false, false, "negative"},
        {3, 1, DISC_CHANGE_MENU, DISC_CHANGE_OK, 1, 1, true, false, "the disc in the drive again"},
        {3, 3, DISC_CHANGE_MENU, DISC_CHANGE_OK, 1, 3, true, true, "another disc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Mounting again gives each row a closed lid and the first disc, whatever the row before
        // left in the drive.
        mount(disc);
        links = Links{};
        roster(c.discs);
        // A list of one disc does not count as a roster, which is why that disc is number 0 in the
        // records and can only be re-inserted.
        EXPECT_EQ(disc_roster_count(), c.discs >= 2 ? c.discs : 0);
        EXPECT_EQ(disc_roster_select(c.select, c.reason), c.status);
        const disc_change_record r = last();
        EXPECT_EQ(r.reason, c.reason);
        EXPECT_EQ(r.requested, c.select);
        EXPECT_EQ(r.from, c.from);
        EXPECT_EQ(r.to, c.to);
        EXPECT_EQ(r.status, c.status);
        // Only a different disc drops the rewind states and runs the callback. Putting the same
        // disc back goes through the lid cycle but leaves both alone.
        EXPECT_EQ(r.rewind_dropped, c.cleared ? 7 : 0);
        EXPECT_EQ(links.cleared, c.cleared ? 1 : 0);
        EXPECT_EQ(links.called, c.cleared ? std::vector<int>{c.select} : std::vector<int>{});
        if (c.lid) expect_lid_cycle();
        else EXPECT_FALSE(lid_opened());
    }
}

TEST_F(Roster, AChangeRecordsItsInsertAndForgetsTheReads) {
    roster(3);
    start_read(0x80, 20);
    ASSERT_EQ(next().code, 1);
    // Emptied here so that an insert event recorded before the change cannot satisfy the search
    // below.
    cdrom_event_ring_clear();
    ASSERT_EQ(disc_roster_select(2, DISC_CHANGE_MENU), DISC_CHANGE_OK);
    EXPECT_EQ(disc_roster_index(), 2);
    EXPECT_EQ(disc_roster_current(), 2);
    EXPECT_EQ(links.token, 2);
    EXPECT_EQ(links.invalidated, 1);
    // The change forgets the Setloc target as well as the read in progress: -1 is no target.
    EXPECT_EQ(cdrom_setloc_lba(), -1);
    EXPECT_EQ(cdrom_data_reading(), 0);
    const cdrom_event* ring;
    const uint64_t n = cdrom_event_ring(&ring);
    bool inserted = false;
    for (uint64_t i = 0; i < n; ++i) inserted |= ring[i].kind == 'M' && ring[i].addr == 2;
    EXPECT_TRUE(inserted);
    expect_lid_cycle();
    // The first Getstat after the lid has closed still shows the lid bit: 0x10 with the usual
    // 0x02.
    EXPECT_EQ(run(0x01).bytes, Bytes{0x12});
}

TEST_F(Roster, ADiscThatDoesNotOpenLeavesTheDriveAsItWas) {
    // The directory exists but the file does not, so the number is in range and it is the opening
    // that fails.
    const std::string missing = extra[0].path() + "/gone.cue";
    const char* p[] = {disc.c_str(), missing.c_str()};
    disc_roster_set(p, 2, 1);
    cd_image* before = disc_current();
    EXPECT_EQ(disc_roster_select(2, DISC_CHANGE_MENU), DISC_CHANGE_OPEN_FAILED);
    EXPECT_STREQ(disc_change_status_name(DISC_CHANGE_OPEN_FAILED), "open_failed");
    const disc_change_record r = last();
    EXPECT_EQ(r.from, 1);
    EXPECT_EQ(r.to, 1);
    EXPECT_EQ(r.rewind_dropped, 0);
    EXPECT_EQ(disc_roster_index(), 1);
    // The same pointer as before: the old image was neither closed nor opened again. The new disc
    // has to open before links, lid or callback are touched.
    EXPECT_EQ(disc_current(), before);
    EXPECT_EQ(cdrom_disc_present(), 1);
    EXPECT_EQ(links.cleared + links.invalidated, 0);
    EXPECT_EQ(links.token, -1);
    EXPECT_TRUE(links.called.empty());
    EXPECT_FALSE(lid_opened());
    EXPECT_EQ(run(0x01).bytes, Bytes{0x02});
}

// The second argument says whether a disc is requested, and -1 means that nothing was tried.
// Asking for 2 again does nothing, and an unrequested 1 does not latch, so the requested 1 after
// it still acts. The refused 5 latches too: it reports out of range once and then gives -1.
TEST_F(Roster, TheModPlanActsOncePerRequestedNumber) {
    roster(3);
    struct Step {
        int n, requested, result;
    } steps[] = {
        {2, 1, DISC_CHANGE_OK}, {2, 1, -1}, {2, 1, -1}, {0, 1, -1}, {1, 0, -1},
        {1, 1, DISC_CHANGE_OK}, {2, 1, DISC_CHANGE_OK}, {5, 1, DISC_CHANGE_OUT_OF_RANGE}, {5, 1, -1},
    };
    // With a null buffer the history only returns its count, which must grow by one for each
    // attempt and stay put for each -1.
    uint64_t records = disc_roster_history(nullptr);
    for (const Step& s : steps) {
        const int result = disc_roster_auto_select(s.n, s.requested);
        EXPECT_EQ(result, s.result) << s.n;
        if (result >= 0) {
            EXPECT_EQ(last().reason, DISC_CHANGE_AUTO);
            ++records;
        }
        EXPECT_EQ(disc_roster_history(nullptr), records);
    }
    // The refused 5 never reaches the callback.
    EXPECT_EQ(links.called, (std::vector<int>{2, 1, 2}));
    links.netplay = 1;
    disc_roster_auto_reset();
    // A running netplay session refuses the change with its own status, and disc 2 stays in the
    // drive.
    EXPECT_EQ(disc_roster_auto_select(1, 1), DISC_CHANGE_NETPLAY);
    EXPECT_EQ(disc_roster_index(), 2);
}

TEST_F(Roster, SettingTheRosterAndTheNames) {
    const std::string long_path(DISC_ROSTER_PATH_MAX, 'x');
    std::vector<std::string> names;
    // All names are stored before a pointer is taken; a vector that grows afterwards could move
    // the strings and leave the pointers dangling.
    for (int i = 0; i < 9; ++i) names.push_back("/d" + std::to_string(i) + ".cue");
    std::vector<const char*> p{long_path.c_str(), nullptr};
    for (const auto& s : names) p.push_back(s.c_str());
    // The eight entries are the long path, the null and /d0 to /d5, so six remain. The current
    // number 7 is beyond them and becomes 0, no disc.
    disc_roster_set(p.data(), 8, 7);
    EXPECT_EQ(disc_roster_raw_count(), 6);  // the long path and the null skipped
    EXPECT_STREQ(disc_roster_path(1), "/d0.cue");
    EXPECT_EQ(disc_roster_path(7), nullptr);
    EXPECT_EQ(disc_roster_index(), 0);
    // Skips the two bad entries and offers nine good ones; the roster keeps eight, and number 8 is
    // still valid.
    disc_roster_set(p.data() + 2, 9, 8);
    EXPECT_EQ(disc_roster_raw_count(), 8);  // the ninth ignored
    EXPECT_EQ(disc_roster_index(), 8);
    const char* one[] = {"/only.cue"};
    disc_roster_set(one, 1, 1);
    // The path of a single disc is kept and can be read by disc_roster_path, while the count, the
    // current number and the entry answer as if there were no roster.
    EXPECT_EQ(disc_roster_count(), 0);
    EXPECT_EQ(disc_roster_current(), 0);
    EXPECT_EQ(disc_roster_entry(1), nullptr);
    EXPECT_STREQ(disc_roster_path(1), "/only.cue");
    EXPECT_STREQ(disc_change_reason_name(DISC_CHANGE_AUTO), "auto");
    EXPECT_STREQ(disc_change_reason_name(7), "unknown");
    EXPECT_STREQ(disc_change_status_name(9), "unknown");
    EXPECT_STREQ(disc_change_status_name(DISC_CHANGE_NO_ROSTER), "no_roster");
}

TEST_F(Roster, TheHistoryKeepsTheLast32) {
    roster(2);
    // Refused changes are recorded as well; 9 is out of range for two discs, so no disc moves.
    for (int i = 0; i < 40; ++i) disc_roster_select(9, DISC_CHANGE_DEBUG_SELECT);
    disc_change_record h[DISC_CHANGE_HISTORY];
    EXPECT_EQ(disc_roster_history(h), 40u);
    // Sequence numbers start at 0 and entry s lies in slot s modulo 32. The newest, 39, is in slot
    // 7, and the oldest still kept, 8, is in slot 8.
    EXPECT_EQ(h[39 % DISC_CHANGE_HISTORY].seq, 39u);
    EXPECT_EQ(h[8 % DISC_CHANGE_HISTORY].seq, 40u - 32u);
}

}  // namespace
}  // namespace cdrom_test
