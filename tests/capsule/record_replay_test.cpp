// The recorder and replayer on the long demo: what a recording writes and why it ends,
// the replay that stays in step, the one that leaves it and its page report, and the exit
// statuses a replay ends with.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

#include "capsule_machine.h"
#include "core/bus/mem.h"
#include "state/savestate.h"

using namespace capsule_test;
namespace cap = vantorque::capsule;
namespace fs = std::filesystem;

namespace {

// A recording of `frames` records, started by the switch at the 120th vblank.
std::string record(Machine& m, int frames) {
    // Only the environment asks for the recording; run() then takes the machine through it to the
    // end.
    m.env["PSX_VANTORQUE_CAPSULE_RECORD"] = std::to_string(frames);
    m.run();
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns a
    // string. A run that left no folder gives an empty path, which callers can test.
    EXPECT_EQ(layer().status, 0);
    const auto folders = m.folders();
    return folders.empty() ? std::string() : folders.back();
}

// What a replay is judged by: the status the layer ended with and everything written to stderr
// during the run.
struct Replayed {
    int status;
    std::string err;
};

// Replaces the machine's whole environment, so a switch set for an earlier run does not carry
// over. The replay switch goes in after `more` and wins over an entry of the same name there.
Replayed replay(Machine& m, const std::string& capsule, std::map<std::string, std::string> more = {}) {
    m.env = more;
    m.env["PSX_VANTORQUE_CAPSULE_REPLAY"] = capsule;
    testing::internal::CaptureStderr();
    m.run();
    return {layer().status, testing::internal::GetCapturedStderr()};
}

// Gives the first capsule line that begins with `start`, without its newline, or an empty string
// if there is none. Tests use the empty result to show that a line was not written. Text that ends
// without a newline is returned to its end.
std::string line_of(const std::string& err, const std::string& start) {
    const size_t at = err.find("vantorque: capsule: " + start);
    return at == std::string::npos ? std::string() : err.substr(at, err.find('\n', at) - at);
}

// Touches one byte in each of `pages` pages from 1.5 MiB on, which the demo leaves alone.
void touch_pages(int pages) {
    // XOR with a value other than zero changes the byte whatever it held, where a plain store
    // could happen to write what was there. Page 0 is at 0x180000, which the report shows as
    // 80180000, and page 15 at 0x18F000.
    for (int k = 0; k < pages; ++k) mem_ram()[0x180000 + size_t(k) * 4096] ^= 0x5A;
}

// Two records is the least a finished recording holds here; the case below that toggles twice at
// one vblank ends with two as well.
TEST(Recording, AnAskedLengthOfOneStillRecordsTwo) {
    Machine m;
    const std::string capsule = record(m, 1);
    ASSERT_FALSE(capsule.empty());
    EXPECT_EQ(records_of(capsule).size(), 2u);
    const std::string toml = read_text(capsule + "/capsule.toml");
    EXPECT_NE(toml.find("frames = 2\n"), std::string::npos) << toml;
    EXPECT_NE(toml.find("ended = \"the asked length\"\n"), std::string::npos) << toml;
    EXPECT_NE(toml.find("entry_pc = \"0x80010000\"\n"), std::string::npos) << toml;
    // The start state is slot 0 of the capsule folder itself, and the slots are back.
    char slot[600];
    // Only the file name of this path is used. Its folder is the machine's own slots again by now,
    // so the name is looked up in the capsule's folder instead.
    ASSERT_TRUE(savestate_slot_path(0, slot, sizeof slot));
    EXPECT_TRUE(fs::exists(fs::path(capsule) / fs::path(slot).filename()));
    EXPECT_EQ(std::string(savestate_slot_dir()), m.slots());
}

TEST(Recording, WhatEndsOne) {
    // Steps before the capsule's (at a vblank) and after it, by the frames recorded so far.
    auto frames = [] { return cap::state().recording == cap::Rec::recording ? cap::state().frames.size() : size_t(-1); };
    // The save at vblank 20 comes long before the toggle at 100, so slot 1 holds a state by the
    // time a case asks to load it.
    auto saved_at_20 = [](uint64_t v) {
        if (v == 20) savestate_request_save(1);
        if (v == 100) cap::toggle_recording();
    };
    // `before` and `after` become the machine's two vblank hooks, and a null one does nothing.
    // `line` is text expected on stderr, `records` the count that input.bin must hold.
    struct Case {
        const char* what;
        std::function<void(uint64_t)> before, after;
        const char* ended;  // null: refused, no capsule.toml
        size_t records;
        const char* line;
    } cases[] = {
        {"a toggle while waiting stops at the first recording vblank",
         [](uint64_t v) {
             // Both toggles fall in the same vblank, before any frame is recorded. The second does
             // not cancel the first: the recording still starts and is closed at its minimum of
             // two records.
             if (v == 100) cap::toggle_recording(), cap::toggle_recording();
         },
         nullptr, "the key", 2, "2 frames in"},
        {"a second toggle stops it",
         [&](uint64_t v) {
             // frames() gives the largest size_t while nothing is recorded, so the comparison with
             // 8 can hold only during a recording. The key comes with 8 records present and the
             // capsule ends with 10.
             if (v == 100 || frames() == 8) cap::toggle_recording();
         },
         nullptr, "the key", 10, "10 frames in"},
        {"a state loaded during the recording",
         [&](uint64_t v) {
             saved_at_20(v);
             // The load is asked for with three records present; one more is written before the
             // recording ends, hence 4.
             if (frames() == 3) savestate_request_load(1);
         },
         nullptr, "a state was loaded", 4, "4 frames in"},
        {"a state loaded before its first frame", saved_at_20,
         [&](uint64_t) {
             // This has to be the hook after the capsule's step, where a recording can have begun
             // and still hold no frame. The request is made again on later calls until it returns
             // other than zero, and `asked` then keeps it from being repeated.
             static bool asked = false;
             if (frames() == 0 && !asked) asked = savestate_request_load(1) != 0;
         },
         nullptr, 0, "no recording, a state was loaded before its first frame"},
    };
    for (const Case& c : cases) {
        Machine m;
        // Each case toggles at vblank 100, which leaves another 100 for the recording to start, be
        // ended and be written.
        m.vblank_limit = 200;
        m.each_vblank = c.before;
        m.after_vblank = c.after;
        testing::internal::CaptureStderr();
        m.run();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.line), std::string::npos) << c.what << "\n" << err;
        ASSERT_EQ(m.folders().size(), 1u) << c.what;
        const std::string capsule = m.folders()[0];
        const std::string toml = read_text(capsule + "/capsule.toml");
        // A refused recording has already made its folder, so the folder count above is one here
        // too. What tells it apart is that capsule.toml was never written, which reads as an empty
        // text.
        if (!c.ended) {
            EXPECT_EQ(toml, "") << c.what;
            continue;
        }
        EXPECT_NE(toml.find(std::string("ended = \"") + c.ended + "\""), std::string::npos) << c.what << toml;
        EXPECT_EQ(records_of(capsule).size(), c.records) << c.what;
    }
}

// The two cases fail at opposite ends: in the first no recording starts, in the second all frames
// are taken and only the writing falls short. Both must give status 2, so a script that asked for
// a recording can tell that it has no whole one.
TEST(Recording, AnAskedRecordingThatFailsEndsWithTwo) {
    struct Case {
        const char* what;
        std::function<void(Machine&)> prepare;
        const char* line;
    } cases[] = {
        {"no capsules folder can be made",
         [](Machine& m) { std::ofstream(m.capsules()) << "a file where the folder goes"; },
         "vantorque: capsule: no recording, the folder or the save states are not there\n"},
        // Without the settings file the copy beside the capsule is missing: not whole.
        {"no settings file to copy", [](Machine& m) { fs::remove(m.root() + "/data/settings.toml"); },
         "could NOT be written whole (the asked length)\n"},
    };
    for (const Case& c : cases) {
        Machine m;
        // The damage has to be done before run(), since the recording both starts and is written
        // inside it.
        c.prepare(m);
        m.env["PSX_VANTORQUE_CAPSULE_RECORD"] = "5";
        testing::internal::CaptureStderr();
        m.run();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(layer().status, 2) << c.what << err;
        EXPECT_NE(err.find(c.line), std::string::npos) << c.what << "\n" << err;
    }
}

// A record has two slots for guest writes. The first address of the frame owns slot one, and later
// writes to it only renew the value; any other address goes to slot two and replaces what was
// there. The four calls below therefore leave 0x80001000 with 4 and 0x80003000 with 3, and
// 0x80002000 is lost.
TEST(Recording, TheFirstAddressKeepsSlotOneAndTheLastOtherWinsSlotTwo) {
    Machine m;
    m.vblank_limit = 140;
    m.env["PSX_VANTORQUE_CAPSULE_RECORD"] = "10";
    m.each_vblank = [](uint64_t) {
        // Acts at the one vblank where five records exist, so all that is noted here lands in the
        // record with index 5.
        if (cap::state().recording != cap::Rec::recording || cap::state().frames.size() != 5) return;
        // The return value is the address slot one held before the call: 0 for the first write of
        // the frame, 0x80001000 for each one after it.
        EXPECT_EQ(cap::note_guest_write(0x80001000, 1), 0u);
        EXPECT_EQ(cap::note_guest_write(0x80002000, 2), 0x80001000u);
        EXPECT_EQ(cap::note_guest_write(0x80003000, 3), 0x80001000u);
        EXPECT_EQ(cap::note_guest_write(0x80001000, 4), 0x80001000u);
        cap::note_look_pitch(0.5);
        cap::note_look_pitch(0.75);  // only the first a frame
        layer().pitch = -0.25;
        cap::note_frame_event(1);
        cap::note_fine_yaw(2.5);
        layer().stick = 0x0003FFFEu;  // low -2, high 3
    };
    m.run();
    ASSERT_EQ(m.folders().size(), 1u);
    const auto records = records_of(m.folders()[0]);
    ASSERT_EQ(records.size(), 10u);
    const cap::FrameRecord& r = records[5];
    EXPECT_EQ(r.write1_address, 0x80001000u);
    EXPECT_EQ(r.write1_value, 4u);
    EXPECT_EQ(r.write2_address, 0x80003000u);
    EXPECT_EQ(r.write2_value, 3u);
    EXPECT_EQ(r.first_pitch, 0.5f);
    EXPECT_EQ(r.end_pitch, -0.25f);
    EXPECT_EQ(r.event, 1u);
    EXPECT_EQ(r.fine_yaw, 2.5f);
    // The stick word is split into two signed 16-bit halves: 0xFFFE is 65534 - 65536 = -2, and
    // 0x0003 is 3.
    EXPECT_EQ(r.stick_low, -2);
    EXPECT_EQ(r.stick_high, 3);
    // The neighbouring records must stay empty: notes belong to one frame, and neither reach back
    // into the one before nor carry over to the next.
    EXPECT_EQ(records[4].write1_address, 0u);
    EXPECT_EQ(records[6].event, 0u);
    EXPECT_EQ(records[9].end_pitch, records[9].first_pitch);  // the closing record
}

TEST(Replay, StaysInStepAndEndsWithZero) {
    Machine rec;
    const std::string capsule = record(rec, 120);
    ASSERT_EQ(records_of(capsule).size(), 120u);
    // A second machine replays, so nothing the recording left in the first one's memory or slots
    // can help it stay in step.
    Machine m;
    const Replayed r = replay(m, capsule);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::regex_search(
        r.err, std::regex("vantorque: capsule: replayed 120 frames and stayed in step with the recording: the game's "
                          "memory is the recording's at 120 of the 120 it holds, last at frame 119, 0 apart at most "
                          "in a row, 0 frames of a script; run [0-9a-f]{16}\n")))
        << r.err;
    // The page report begins with "frame " and is written for a drift, so an in-step replay must
    // not have one.
    EXPECT_EQ(line_of(r.err, "frame "), "");
}

// The report names at most 16 pages and marks a longer list with " ...". Sixteen touched pages are
// therefore listed in full, up to 8018F000, while with seventeen the count says 17 and the last
// page, 80190000, is left out.
TEST(Replay, APageReportAtTheFirstDrift) {
    Machine rec;
    const std::string capsule = record(rec, 60);
    struct Case {
        int pages;
        bool pages_file;
        const char* report;  // the line's end after "pages of 4 KiB:", null: no report
    } cases[] = {
        {16, true, " 80180000 80181000 80182000 80183000 80184000 80185000 80186000 80187000 80188000 80189000 8018A000 "
                   "8018B000 8018C000 8018D000 8018E000 8018F000"},
        {17, true, nullptr},  // checked for " ..." below
        {1, false, nullptr},
    };
    for (const Case& c : cases) {
        // All cases share one capsule, and this removal lasts. The case without pages.bin has to
        // stay the last.
        if (!c.pages_file) fs::remove(capsule + "/pages.bin");
        Machine m;
        // The bytes are changed after the start state is loaded; changed earlier, they would be
        // overwritten by the memory the state brings.
        m.after_load = [&] { touch_pages(c.pages); };
        const Replayed r = replay(m, capsule);
        // Those pages stay apart for the whole replay: it left the recording.
        EXPECT_EQ(r.status, 3) << c.pages;
        EXPECT_NE(r.err.find("LEFT the recording: the game's memory is the recording's at 0 of the 60"),
                  std::string::npos)
            << r.err;
        const std::string report = line_of(r.err, "frame 0 is apart");
        if (!c.pages_file) {
            // Without pages.bin the pages cannot be named, but the drift itself is still found:
            // the status and the count of matching frames above are the same as in the other
            // cases.
            EXPECT_EQ(report, "") << r.err;
        } else if (c.report) {
            EXPECT_EQ(report, "vantorque: capsule: frame 0 is apart in 16 pages of 4 KiB:" + std::string(c.report));
        } else {
            EXPECT_TRUE(report.starts_with("vantorque: capsule: frame 0 is apart in 17 pages of 4 KiB: 80180000"))
                << report;
            EXPECT_TRUE(report.ends_with(" 8018F000 ...")) << report;
        }
    }
}

TEST(Replay, AnUnwritableMemoryListEndsWithTwo) {
    Machine rec;
    const std::string capsule = record(rec, 30);
    Machine m;
    const std::string dumps = m.root() + "/dumps";
    // Opening a directory for writing fails, while other files can still be made beside it. That
    // limits the failure to the memory list, and the pictures must come out all the same.
    fs::create_directories(dumps + "/memory.txt");  // a folder where the file goes
    const Replayed r = replay(m, capsule, {{"PSX_VANTORQUE_CAPSULE_FRAMES", dumps}});
    // The replay itself stays in step, so the 2 comes from the file that could not be written: it
    // takes the place of the 0.
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("stayed in step with the recording"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("vantorque: capsule: 1 of the files asked for in " + dumps + " could NOT be written\n"),
              std::string::npos)
        << r.err;
    // Pictures are numbered from 0, so 30 replayed frames run from 00000 to 00029; the first and
    // the last are checked.
    EXPECT_TRUE(fs::exists(dumps + "/00000.bmp"));
    EXPECT_TRUE(fs::exists(dumps + "/00029.bmp"));
}

TEST(Replay, WhatTheCapsuleAndTheSwitchesChange) {
    Machine rec;
    const std::string recorded = record(rec, 30);
    // `change` edits the case's own copy of the capsule before the replay. The expected line holds
    // {F} because the folder's path is known only once the case's machine exists.
    struct Case {
        const char* what;
        std::function<void(const std::string& capsule)> change;
        std::map<std::string, std::string> env;
        int status;
        std::string line;  // after "vantorque: capsule: ", the capsule's folder as {F}
    } cases[] = {
        {"as shown without presented.csv", [](const std::string&) {}, {{"PSX_VANTORQUE_CAPSULE_AS_SHOWN", "1"}}, 0,
         "{F} holds no readable presented.csv, the replay presents its own pictures\n"},
        {"as shown with two pictures",
         [](const std::string& c) {
             // Two recorded pictures are supplied, and the expected line accounts for both: 0
             // presented and 2 still to come. Pictures left over do not change the status of a
             // replay that is in step.
             std::ofstream(c + "/presented.csv")
                 << "sequence,frame,kind,alpha,width,height,micros\n0,0,0,1,320,240,5\n1,1,0,1,320,240,9\n";
         },
         {{"PSX_VANTORQUE_CAPSULE_AS_SHOWN", "1"}}, 0,
         "presented 0 of the 2 recorded pictures, 0 could not be (0 after the first), 0 waits given up, 2 still to "
         "come: as shown\n"},
        {"an aspect narrower than 4:3",
         [](const std::string& c) {
             // Cuts the text at the aspect entry and puts 1:2 there, which is 0.5 against 1.33 for
             // 4:3. Whatever followed the entry is dropped with it. The refusal costs only the
             // aspect: the replay goes on and ends with 0.
             std::string toml = read_text(c + "/capsule.toml");
             toml = toml.substr(0, toml.find("aspect = ")) + "aspect = \"1:2\"\n";
             std::ofstream(c + "/capsule.toml") << toml;
         },
         {}, 0, "the recorded aspect 1:2 is refused, the replay keeps this session's\n"},
        {"a start state that does not load",
         [](const std::string& c) {
             // Opening the stream empties the file, so nothing of the real state is left. Unlike
             // the cases above, this leaves the replay without a start, hence status 2.
             for (const auto& e : fs::directory_iterator(c))
                 if (e.path().extension() == ".pst") std::ofstream(e.path()) << "not a state";
         },
         {}, 2, "the state of {F} was refused: it is of another build or disc\n"},
    };
    for (const Case& c : cases) {
        Machine m;
        const std::string capsule = m.root() + "/1700000000";
        // Each case spoils a copy, so the recording stays whole for the next one. Without the
        // recursive option the copy makes the target folder and takes the files directly in it,
        // but not subfolders.
        fs::copy(recorded, capsule);
        c.change(capsule);
        const Replayed r = replay(m, capsule, c.env);
        EXPECT_EQ(r.status, c.status) << c.what << r.err;
        std::string line = c.line;
        if (const size_t f = line.find("{F}"); f != std::string::npos) line.replace(f, 3, capsule);
        EXPECT_NE(r.err.find("vantorque: capsule: " + line), std::string::npos) << c.what << "\n" << r.err;
    }
}

TEST(Replay, ThePoseLog) {
    Machine rec;
    const std::string capsule = record(rec, 30);
    Machine m;
    const std::string pose = m.root() + "/pose.csv";
    const Replayed r = replay(m, capsule, {{"PSX_VANTORQUE_CAPSULE_POSE", pose}});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string text = read_text(pose);
    ASSERT_TRUE(text.starts_with("frame,x,z,height,yaw,captures\n0,")) << text;
    // One header and 30 frames make 31 newlines, which also shows that the last line is ended.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 31);  // a line a replayed frame
    EXPECT_NE(text.find("\n29,"), std::string::npos) << text;
    // A pose file that cannot be written turns the in-step replay's status into 2.
    Machine again;
    // The folder "no" does not exist, so the file cannot be opened there.
    EXPECT_EQ(replay(again, capsule, {{"PSX_VANTORQUE_CAPSULE_POSE", again.root() + "/no/pose.csv"}}).status, 2);
}

TEST(Replay, TheDmaTraceAtTheEnd) {
    Machine rec;
    const std::string capsule = record(rec, 30);
    Machine m;
    const std::string trace = m.root() + "/trace.json";
    const Replayed r = replay(m, capsule, {{"PSX_VANTORQUE_CAPSULE_DMA_TRACE", trace}});
    EXPECT_EQ(r.status, 0) << r.err;
    std::smatch line;
    // The one captured group is the event count, which is compared with the trace file below. The
    // other numbers may take any value, except the video memory size, which is fixed.
    ASSERT_TRUE(std::regex_search(r.err, line,
                                  std::regex("dma_replay lists=[0-9]+ native=[0-9]+ native_words=[0-9]+ words=[0-9]+ "
                                             "services=[0-9]+ cycles=[0-9]+ dicr=[0-9a-f]{8} events=([0-9]+) "
                                             "vram_bytes=1048576\n")))
        << r.err;
    const std::string events = read_text(trace);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), '[');
    EXPECT_EQ(events.substr(events.size() - 2), "]\n");
    // One object a line after the first, as many as the line counts.
    const size_t objects = size_t(std::count(events.begin(), events.end(), '{'));
    // Counting opening braces counts the events only as long as no event holds a nested object or
    // a brace in a string.
    EXPECT_EQ(objects, std::stoul(line[1].str()));
    // The trace writes a second file beside it with the video memory, 1 MiB = 1048576 bytes, the
    // same figure the line gives.
    EXPECT_EQ(fs::file_size(trace + ".vram"), 1048576u);
    // A trace file that cannot be opened counts -1 events.
    Machine again;
    // With the trace file unopened no video memory is written either, hence vram_bytes=0. Only the
    // line is checked here, not the status.
    const Replayed bad = replay(again, capsule, {{"PSX_VANTORQUE_CAPSULE_DMA_TRACE", again.root() + "/no/trace.json"}});
    EXPECT_NE(bad.err.find(" events=-1 vram_bytes=0\n"), std::string::npos) << bad.err;
}

// A replay that is also asked to record does not run to its own end: it becomes the start of a new
// recording, and the run ends with that one. So there is one new folder, a status of 0 and no
// "replayed 200 frames" line.
TEST(Replay, AnAskedLengthRecordsFromTheHundredTwentiethReplayingVblank) {
    Machine rec;
    // 200 frames leave room for the start near frame 120 and the ten asked for after it.
    const std::string capsule = record(rec, 200);
    Machine m;
    const Replayed r = replay(m, capsule, {{"PSX_VANTORQUE_CAPSULE_RECORD", "10"}});
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(m.folders().size(), 1u) << r.err;
    EXPECT_EQ(records_of(m.folders()[0]).size(), 10u);
    EXPECT_EQ(r.err.find("replayed 200 frames"), std::string::npos) << r.err;
    // The first memory hash of the new recording is looked up in the old one. If they agree, the
    // new recording began from the game as the replay had it at that frame, and not from a fresh
    // start.
    const auto first = records_of(m.folders()[0]).front().ram_hash;
    const auto recorded = records_of(capsule);
    // Guards the indexes 120 and 121 used below.
    ASSERT_GT(recorded.size(), 130u);
    // Allowing the vblank the save takes: the new start lies at Replaying vblank 120 or 121.
    EXPECT_TRUE(first == recorded[120].ram_hash || first == recorded[121].ram_hash) << r.err;
}

}  // namespace
