// Slots: requests and their refusals, names, the per-BIOS folders with the move of old
// files, thumbnails, the status, and the service's save deferral and failed loads.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "blob_edit.h"
#include "core/bus/mem.h"
#include "core/dispatch/run_loop.h"
#include "gpu/display/gpu_display.h"
#include "gpu/gpu.h"
#include "state/savestate.h"
#include "state/savestate_blob.h"
#include "state_machine.h"
#include "temp_dir.h"

using namespace state_test;
namespace fs = std::filesystem;

namespace {

// Sixty-four lower-case hex characters, a token that savestate_set_mods_token accepts as a
// verified plan. "ABCDEF" and "not a digest" below are the refused kind.
const std::string kDigest(64, 'a');

// The fixture resets the machine and the service but leaves savestate_configure to each test,
// because several must set a disc token or lay out old files before that call reads them.
class Slots : public ::testing::Test {
protected:
    void SetUp() override {
        reset_machine(cpu);
        savestate_reset();
    }
    void TearDown() override {
        savestate_reset();
        run_loop_reset();
    }
    // An empty string stands for a slot that has no path, as with slot 12 or while the content
    // plan is unverified.
    std::string path(int slot) {
        char p[600];
        return savestate_slot_path(slot, p, sizeof p) ? p : "";
    }
    savestate_status status() {
        savestate_status s{};
        savestate_status_get(&s);
        return s;
    }
    cpu_state cpu{};
    vt_test::TempDir dir;
};

TEST_F(Slots, RequestsAreRefusedWithTheirLines) {
    struct Case {
        const char* what;
        std::function<void()> setup;
        bool load;
        int slot;
        bool accepted;
        const char* err;
    };
    // The last argument is 0 here. The test of the old slot files passes a BIOS word in that
    // place.
    const auto configure = [this] { savestate_configure(dir.path().c_str(), kBios, kEntry, "scph1001", 0); };
    // Slots run from 0 to 11: slot 11 is accepted, while slot 12 is refused for a save and a load
    // without printing a line.
    const Case cases[] = {
        {"not configured", [] {}, false, 0, false, "savestate: not configured\n"},
        {"slot 12 save", configure, false, 12, false, ""},
        {"slot 12 load", configure, true, 12, false, ""},
        {"slot 11 load", configure, true, 11, true, ""},
        {"slot 0 save", configure, false, 0, true, ""},
        {"an unverified plan",
         [&] {
             configure();
             savestate_set_mods_token("not a digest");
         },
         false, 1, false, "savestate: Save states require a verified content plan\n"},
        {"a load without the HLE scheduler",
         [&] {
             configure();
             run_loop_reset();  // the thread mode is read again, with this default
             hle_scheduler_set_default(0);
         },
         true, 1, false,
         "savestate: load requires the HLE scheduler (default); PSX_HLE_SCHEDULER=0 run cannot load states.\n"},
    };
    for (const Case& c : cases) {
        // A request accepted in one case would still be pending in the next, so both the service
        // and the run loop start afresh before the case's own setup.
        savestate_reset();
        run_loop_reset();
        c.setup();
        ::testing::internal::CaptureStderr();
        // The capture starts after the setup, so the expected text is what the request alone
        // prints.
        const int ok = c.load ? savestate_request_load(c.slot) : savestate_request_save(c.slot);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.err) << c.what;
        EXPECT_EQ(ok, c.accepted) << c.what;
        EXPECT_EQ(savestate_pending(), c.accepted) << c.what;
    }
}

TEST_F(Slots, NamesCarryTheEntryWordDiscAndModsTokens) {
    // The disc token is set before the configure call, and the names below carry it as "_disc2".
    savestate_set_disc_token(2);
    // The two trailing slashes must not show up in the folder: the result is the directory, one
    // slash and the BIOS tag.
    savestate_configure((dir.path() + "//").c_str(), kBios, 0x8001ABCD, "openbios", 0);
    const std::string folder = dir.path() + "/openbios";
    EXPECT_EQ(savestate_slot_dir(), folder);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(path(3), folder + "/state_8001ABCD_disc2_slot03.pst");
    EXPECT_EQ(path(12), "");
    // This request exists to be dropped. It stays unserved until the mods token changes, and
    // dropping it moves the generation on by one, as a served request does.
    ASSERT_TRUE(savestate_request_save(4));
    const uint32_t before = status().generation;
    EXPECT_TRUE(savestate_set_mods_token(kDigest.c_str()));
    EXPECT_EQ(path(3), folder + "/state_8001ABCD_disc2_mods_" + kDigest + "_slot03.pst");
    EXPECT_FALSE(savestate_pending()) << "a new token drops the requests";
    EXPECT_EQ(status().generation, before + 1);
    // A refused token does not leave the earlier digest in force: after it the slot has no path at
    // all.
    EXPECT_FALSE(savestate_set_mods_token("ABCDEF"));
    EXPECT_EQ(path(3), "") << "no slot file without a verified plan";
}

// The first twelve bytes of an old slot file. The word at offset 8 names the BIOS the state was
// saved under, and the move picks the target folder by it.
std::vector<uint8_t> legacy_header(uint32_t bios) {
    std::vector<uint8_t> h(12);
    put32(h, 0, SAVESTATE_MAGIC);
    put32(h, 4, 9);
    put32(h, 8, bios);
    return h;
}

TEST_F(Slots, OldSlotFilesMoveIntoTheirBiosFoldersOnce) {
    // The word passed as the last argument of savestate_configure. An old file with the same word
    // goes to "openbios", and one with another word goes to the folder of the configured tag.
    const uint32_t open = 0x0BE11105;
    write_bytes(dir.path() + "/state_8001ABCD_slot03.pst", legacy_header(open));
    write_bytes(dir.path() + "/state_1_slot00.pst", legacy_header(0x1234));
    // Two bytes are too short to hold a BIOS word, so this file falls to the configured tag's
    // folder, "scph1001".
    write_bytes(dir.path() + "/state_2_slot01.pst", {1, 2});
    write_bytes(dir.path() + "/state_xyz_slot01.pst", legacy_header(open));
    fs::create_directories(dir.path() + "/scph1001");
    // This file already holds the name that the next one would move to. The move must not
    // overwrite it, so the old file stays in the root and counts as skipped.
    write_bytes(dir.path() + "/scph1001/state_3_slot02.pst", {9});
    write_bytes(dir.path() + "/state_3_slot02.pst", legacy_header(open + 1));
    ::testing::internal::CaptureStdout();
    savestate_configure(dir.path().c_str(), kBios, kEntry, "scph1001", open);
    // Of the five files in the root, slots 03, 00 and 01 move (3) and slot 02 is skipped (1). The
    // "xyz" file is in neither count, since its name does not match.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "morvelant: savestate BIOS isolate — migrated 3 legacy .pst (skipped 1) under " + dir.path() + "\n");
    EXPECT_TRUE(fs::exists(dir.path() + "/openbios/state_8001ABCD_slot03.pst"));
    EXPECT_TRUE(fs::exists(dir.path() + "/scph1001/state_1_slot00.pst"));
    EXPECT_TRUE(fs::exists(dir.path() + "/scph1001/state_2_slot01.pst")) << "a short file";
    EXPECT_TRUE(fs::exists(dir.path() + "/state_xyz_slot01.pst")) << "not a legacy name";
    EXPECT_TRUE(fs::exists(dir.path() + "/state_3_slot02.pst")) << "its place was taken";
    const std::vector<uint8_t> marker = read_bytes(dir.path() + "/.pst_bios_isolated");
    EXPECT_EQ(std::string(marker.begin(), marker.end()), "morvelant-pst-bios-isolated-v1\nmoved=3\nskipped=1\n");
    // Added after the marker was written, this file would qualify for a move by its name and its
    // BIOS word. It stays where it is, and the second configure prints nothing.
    write_bytes(dir.path() + "/state_4_slot04.pst", legacy_header(open));
    ::testing::internal::CaptureStdout();
    savestate_configure(dir.path().c_str(), kBios, kEntry, "scph1001", open);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(fs::exists(dir.path() + "/state_4_slot04.pst")) << "the marker stops a second move";
}

TEST_F(Slots, FilesFromBeforeDiscTokensAreCountedOnlyWhenPresent) {
    struct Case {
        const char* what;
        const char* file;
        bool line;
    };
    const Case cases[] = {{"only per-disc files", "state_80010000_disc1_slot00.pst", false},
                          {"a file without a disc token", "state_80010000_slot00.pst", true}};
    for (const Case& c : cases) {
        vt_test::TempDir root;
        fs::create_directories(root.path() + "/scph1001");
        // An empty marker is enough to stop the move, so the output below cannot come from files
        // being moved.
        write_bytes(root.path() + "/.pst_bios_isolated", {});
        write_bytes(root.path() + "/scph1001/" + c.file, {1});
        // The token has to be in place before savestate_configure, which looks through the folder
        // and prints the line.
        savestate_set_disc_token(1);
        ::testing::internal::CaptureStdout();
        savestate_configure(root.path().c_str(), kBios, kEntry, "scph1001", 0);
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.find("predate per-disc naming") != std::string::npos, c.line) << c.what << out;
    }
    // Back to no disc token, so that the tests after this one get names without "_disc1".
    savestate_set_disc_token(0);
}

TEST_F(Slots, TheStatusReadsAsJson) {
    savestate_configure(dir.path().c_str(), kBios, kEntry, "scph1001", 0);
    char json[256];
    savestate_status_json(json, sizeof json);
    // The text has no braces around it, so a caller can put it inside a larger object. A last_slot
    // of -1 means that nothing has been asked for yet.
    EXPECT_STREQ(json, "\"generation\":0,\"pending\":0,\"last_ok\":0,\"last_op\":\"save\",\"last_slot\":-1,\"polls\":0,"
                       "\"wait\":\"\"");
    ASSERT_TRUE(savestate_request_load(5));
    savestate_status_json(json, sizeof json);
    // The request itself already sets last_op and last_slot. The generation stays at 0 until the
    // request is served or dropped.
    EXPECT_STREQ(json, "\"generation\":0,\"pending\":1,\"last_ok\":0,\"last_op\":\"load\",\"last_slot\":5,\"polls\":0,"
                       "\"wait\":\"boundary\"");
}

// A missing slot file: the reject line, the failure line, the machine as it was.
int after_loads = 0;
void count_after_load() { ++after_loads; }

TEST_F(Slots, ALoadOfAMissingSlotChangesNothing) {
    savestate_configure(dir.path().c_str(), kBios, kEntry, "scph1001", 0);
    after_loads = 0;
    savestate_set_after_load_hook(count_after_load);
    // The whole machine is captured before the request, so the comparison after the failed load
    // covers all that a blob holds.
    const std::vector<uint8_t> machine = capture(cpu);
    ASSERT_TRUE(savestate_request_load(3));
    ::testing::internal::CaptureStderr();
    savestate_service(&cpu, 0xBFC00000);
    const std::string p = path(3);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "boot_state: reject: missing, unreadable or too big " + p +
                                                            "\nsavestate: LOAD FAILED slot 3 " + p + "\n");
    EXPECT_TRUE(capture(cpu) == machine);
    // A failed load counts as finished too: the generation goes from 0 to 1 while last_ok stays 0.
    // Someone waiting for the result has to read both.
    EXPECT_EQ(status().generation, 1u);
    EXPECT_EQ(status().last_ok, 0);
    EXPECT_FALSE(savestate_pending());
    EXPECT_EQ(after_loads, 0) << "no after-load work for a load that failed";
    savestate_set_after_load_hook(nullptr);
}

// Slot files that pass the header check but not a section or the resume check: the
// failure lines, and the machine as it was.
TEST_F(Slots, ALoadRefusedInsideTheBlobChangesNothing) {
    savestate_configure(dir.path().c_str(), kBios, kEntry, "scph1001", 0);
    struct Case {
        const char* what;
        uint32_t id;
        size_t at;  // byte of the section's payload set to 0xFF
        const char* line;
    };
    // The GPU case has an empty line, which find matches at position 0, so for it the LOAD FAILED
    // line is the real check. The pc case also needs its own reject line.
    const Case cases[] = {{"a bad GPU section", 7, 0, ""},
                          {"a resume pc in the exception vector", 1, 32 * 4 + 1, "boot_state: reject restored resume pc="}};
    for (const Case& c : cases) {
        cpu.pc = c.id == 1 ? 0x80000080 : 0x80010000;
        Blob b = parse(capture(cpu));
        // The pc is the word after the 32 general registers, at byte 32 * 4 = 128 of section 1.
        // The capture is uncompressed, so the stored bytes can be edited in place.
        if (c.id == 1) put32(find(b, 1)->stored, 32 * 4, 0x80000080);
        else std::fill(find(b, c.id)->stored.begin(), find(b, c.id)->stored.end(), 0xFF);
        write_bytes(path(4), build(b));
        // RAM and pc change after the blob was made and before the reference capture. A load that
        // restored some sections before it refused the file would bring the old values back, and
        // the comparison would show it.
        std::memset(mem_ram() + 0x4000, 0x99, 64);
        cpu.pc = 0xBFC00000;
        const std::vector<uint8_t> machine = capture(cpu);
        ASSERT_TRUE(savestate_request_load(4));
        ::testing::internal::CaptureStderr();
        savestate_service(&cpu, 0xBFC00000);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.line), std::string::npos) << c.what << err;
        EXPECT_NE(err.find("savestate: LOAD FAILED slot 4 " + path(4) + "\n"), std::string::npos) << c.what << err;
        EXPECT_TRUE(capture(cpu) == machine) << c.what;
    }
}

// A save served at an allowed point writes the slot, its thumbnail and the line.
TEST_F(Slots, ASaveWritesTheSlotAndItsThumbnail) {
    savestate_configure(dir.path().c_str(), kBios, kEntry, "scph1001", 0);
    ASSERT_TRUE(savestate_request_save(2));
    ::testing::internal::CaptureStderr();
    savestate_service(&cpu, 0xBFC00000);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "savestate: SAVED slot 2 @ pc=0xBFC00000 -> " + path(2) + "\n");
    EXPECT_TRUE(savestate_slot_exists(2));
    EXPECT_EQ(status().last_ok, 1);
    std::vector<uint32_t> px(128 * 96);
    EXPECT_TRUE(read_state_thumbnail(2, px.data(), 128, 96));
    // The size asked for must be the stored 128 x 96; another width is refused, not scaled.
    EXPECT_FALSE(read_state_thumbnail(2, px.data(), 64, 96));
    char reason[256];
    const std::vector<uint8_t> blob = read_bytes(path(2));
    EXPECT_TRUE(savestate_check_header(blob.data(), blob.size(), kBios, kEntry, reason, sizeof reason)) << reason;
    Blob parsed = parse(blob);
    // The slot holds the pc given to savestate_service, found at byte 128 of section 1, after the
    // 32 registers.
    EXPECT_EQ(get32(payload(*find(parsed, 1)), 32 * 4), 0xBFC00000u);
}

// The host's questions: a save waits while the game says so, is told before and after
// it is written, and a load the host does not allow is refused at the request.
struct HostAsks {
    // Static members, because the hooks are plain function pointers without a context. A saved_ok
    // of -1 means that state_saved has not been called.
    static inline int wait = 1, before = 0, saved = 0, saved_ok = -1;
    static int must_wait() { return wait; }
    static void before_save() { ++before; }
    static void state_saved(int ok) { ++saved, saved_ok = ok; }
    static int load_allowed() { return 0; }
};

TEST_F(Slots, TheHostHoldsASaveAndRefusesALoad) {
    savestate_configure(dir.path().c_str(), kBios, kEntry, "scph1001", 0);
    // The initialiser goes by position: must wait, before a save, after a save, load allowed.
    const savestate_host_hooks hooks = {HostAsks::must_wait, HostAsks::before_save, HostAsks::state_saved,
                                        HostAsks::load_allowed};
    savestate_set_host_hooks(&hooks);
    ASSERT_TRUE(savestate_request_save(2));
    ::testing::internal::CaptureStderr();
    savestate_service(&cpu, 0xBFC00000);
    EXPECT_FALSE(savestate_slot_exists(2)) << "the save waits";
    // The host is told only when the write is about to happen, not each time that a waiting save
    // is looked at.
    EXPECT_EQ(HostAsks::before, 0);
    HostAsks::wait = 0;
    // No new request is made here: the one that waited is still pending and is served as soon as
    // must_wait returns 0.
    savestate_service(&cpu, 0xBFC00000);
    EXPECT_TRUE(savestate_slot_exists(2));
    EXPECT_EQ(HostAsks::before, 1);
    EXPECT_EQ(HostAsks::saved, 1);
    EXPECT_EQ(HostAsks::saved_ok, 1);
    EXPECT_FALSE(savestate_request_load(2));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("savestate: load of slot 2 refused by the game\n"),
              std::string::npos);
    // Without hooks nobody refuses, so the same load request is now accepted. It is never served;
    // TearDown clears it.
    savestate_set_host_hooks(nullptr);
    EXPECT_TRUE(savestate_request_load(2));
}

// A save and a load asked for together are served in one call, the save first; the load
// brings back the machine of the save and its pc.
TEST_F(Slots, ASaveAndALoadTogetherAreServedSaveFirst) {
    savestate_configure(dir.path().c_str(), kBios, kEntry, "scph1001", 0);
    const std::vector<uint8_t> machine = capture(cpu);
    after_loads = 0;
    savestate_set_after_load_hook(count_after_load);
    ASSERT_TRUE(savestate_request_save(5));
    // Slot 5 has no file yet, so this load can succeed only if the save is served before it.
    ASSERT_TRUE(savestate_request_load(5));
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    savestate_service(&cpu, 0xBFC00000);
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    // rfind with position 0 tests for a prefix. Later text, such as the boot value after the
    // LOADED line, is left open.
    EXPECT_EQ(err.rfind("savestate: SAVED slot 5 @ pc=0xBFC00000 -> " + path(5) + "\n", 0), 0u) << err;
    EXPECT_EQ(out.rfind("savestate: LOADED slot 5 -> resuming pc=0xBFC00000 (boot=", 0), 0u) << out;
    // The save and the load each add one to the generation, while last_ok and last_op describe the
    // later of the two, the load.
    EXPECT_EQ(status().generation, 2u);
    EXPECT_EQ(status().last_ok, 1);
    EXPECT_EQ(status().last_op, 1);
    EXPECT_FALSE(savestate_pending());
    EXPECT_EQ(sched_run_state(), uint32_t(SCHED_RESTART)) << "the guest restarts at the restored pc";
    EXPECT_TRUE(capture(cpu) == machine);
    EXPECT_EQ(after_loads, 1) << "the host's after-load work runs once per load";
    savestate_set_after_load_hook(nullptr);
}

// No candidate pc is valid: deferred once, then after 2000 ms the save fails and the
// slot file is untouched.
TEST_F(Slots, ASaveWithoutASafePcIsDeferredThenFails) {
    savestate_configure(dir.path().c_str(), kBios, kEntry, "scph1001", 0);
    // Each candidate is unusable: the hint passed below and cpu.pc are 0, and the return address
    // in r31 lies in the exception vector.
    cpu.pc = 0;
    cpu.r[31] = 0x80000080;
    ASSERT_TRUE(savestate_request_save(1));
    ::testing::internal::CaptureStderr();
    savestate_service(&cpu, 0);
    // The second call finds the save still deferred and must not print the line again.
    savestate_service(&cpu, 0);
    const std::string first = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(first.rfind("savestate: deferring slot 1 — no safe resume PC (hint=0x00000000 cpu=0x00000000 ", 0), 0u)
        << first;
    EXPECT_EQ(first.find("savestate:", 1), std::string::npos) << "one deferral line";
    EXPECT_TRUE(savestate_pending());
    // The limit runs on real time and not on the number of calls, so the test has to sleep just
    // past 2000 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(2010));
    ::testing::internal::CaptureStderr();
    savestate_service(&cpu, 0);
    const std::string second = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(second.rfind("savestate: SAVE FAILED slot 1 — no safe resume PC (", 0), 0u) << second;
    EXPECT_FALSE(savestate_pending());
    // Deferring leaves the generation alone; giving up counts as one finished request.
    EXPECT_EQ(status().generation, 1u);
    EXPECT_FALSE(savestate_slot_exists(1));
}

// GP1 words for a display of the given mode, turned on or off.
void display(uint32_t mode, bool on) {
    gpu_gp1_write(0x08000000 | mode);
    gpu_gp1_write(0x05000000);
    gpu_gp1_write(0x06C60260);
    gpu_gp1_write(0x07000000 | (256 << 10) | 16);
    gpu_gp1_write(on ? 0x03000000 : 0x03000001);
}

TEST_F(Slots, ThumbnailsSampleTheDisplayOrAreBlackWhileItIsOff) {
    savestate_configure(dir.path().c_str(), kBios, kEntry, "scph1001", 0);
    // Red follows x and green follows y, each repeating after 32 texels, so a sample taken one
    // texel off in either direction has another colour.
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 1024; ++x) gpu_vram()[y * 1024 + x] = uint16_t((x & 31) | (y & 31) << 5);
    display(0x27, true);  // 640 wide, 480 interlaced
    GpuDisplayInfo info{};
    gpu_display_info(&info);
    ASSERT_TRUE(write_state_thumbnail(0));
    std::vector<uint32_t> px(128 * 96);
    ASSERT_TRUE(read_state_thumbnail(0, px.data(), 128, 96));
    const int w = info.width, h = info.visible_height;
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    for (int y : {0, 1, 50, 95})
        for (int x : {0, 1, 77, 127})
            EXPECT_EQ(px[size_t(y) * 128 + size_t(x)], 0xFF000000u | gpu_display_pixel_rgb(&info, w * x / 128, h * y / 96))
                << x << "," << y << " of " << w << "x" << h;
    // VRAM still holds the pattern, so the black picture can only come from the display being off.
    display(0x27, false);
    ASSERT_TRUE(write_state_thumbnail(0));
    ASSERT_TRUE(read_state_thumbnail(0, px.data(), 128, 96));
    for (uint32_t p : px) ASSERT_EQ(p, 0xFF000000u);
}

}  // namespace
