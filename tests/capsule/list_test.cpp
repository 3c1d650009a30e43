// The player's side of capsules: the list and its order, the checks before a capsule's
// start state is loaded to look at, the language test, deletion and the F12 key.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "capsule_machine.h"
#include "state/savestate.h"

using namespace capsule_test;
namespace cap = vantorque::capsule;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kBios = 0x0B105C0Du, kEntry = 0x80010000u;

// A stream does not create folders, so the parents are made first. Opening truncates, so a test
// may write the same path again, and the temporary stream closes at the end of the statement,
// before anything reads the file.
void write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The records are all default ones, since the tests here depend on how many there are and not on
// what they hold.
std::string input_of(size_t records) {
    const std::vector<uint8_t> b = cap::encode_input(std::vector<cap::FrameRecord>(records), 5);
    return std::string(b.begin(), b.end());
}

// A finished capsule of `frames` frames (its input.bin holding `records`).
void finished(const fs::path& folder, uint32_t frames, size_t records, const std::string& language = "English") {
    // An empty language leaves the whole line out, which makes a capsule without the key rather
    // than one with an empty value.
    write(folder / "capsule.toml", "frames = " + std::to_string(frames) + "\n" +
                                       (language.empty() ? "" : "language = \"" + language + "\"\n"));
    write(folder / "input.bin", input_of(records));
}

std::vector<std::string> names(const std::vector<cap::Entry>& entries) {
    std::vector<std::string> out;
    for (const cap::Entry& e : entries) out.push_back(e.name);
    return out;
}

// Only the file name of slot 0's path is kept, so that a state can be put into a capsule folder
// under that name. The tests call savestate_configure before this.
std::string slot0_name() {
    char path[600];
    savestate_slot_path(0, path, sizeof path);
    return fs::path(path).filename().string();
}

// A save-state blob with these sections (id and plain payload).
std::string blob(const std::vector<std::pair<uint32_t, std::string>>& sections) {
    // The header is 36 bytes, zero except for the word at 0 and the section count at 28, both
    // little-endian.
    std::string b(36, '\0');
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (8 * i));
    };
    put32(0, 0x50535842u);
    put32(28, uint32_t(sections.size()));
    for (const auto& [id, payload] : sections) {
        // Each section has a 16-byte head: the id in bytes 0 to 3, zeros in 4 to 7 and the
        // payload's size as 64 little-endian bits from 8. The payload follows directly, without
        // padding.
        std::string head(16, '\0');
        for (int i = 0; i < 4; ++i) head[i] = char(id >> (8 * i));
        for (int i = 0; i < 8; ++i) head[8 + i] = char(uint64_t(payload.size()) >> (8 * i));
        b += head + payload;
    }
    return b;
}

TEST(CapsuleList, NamesFramesPreviewsAndOrder) {
    vt_test::TempDir dir;
    const fs::path capsules = dir.path();
    // A listed name has no leading zeros, and a suffix, if there is one, runs from 2 to 99: 0123,
    // 12-01, 12-1, 12-100 and notes all drop out. The order is by descending number and then by
    // descending suffix, compared as numbers, so 12-99 comes before 12-2 and a bare 500 comes
    // after 500-2.
    for (const char* name : {"0123", "12-01", "12-1", "12-100", "12-2", "12-99", "500", "500-3", "500-2", "notes"})
        fs::create_directories(capsules / name);
    write(capsules / "600", "a file, not a folder");
    // The target is itself a listed folder, so 700 can only be left out for being a link.
    fs::create_directory_symlink(capsules / "500", capsules / "700");
    finished(capsules / "500-2", 300, 300);
    // A frame count that can't be read keeps the folder in the list, with 0 frames.
    write(capsules / "500" / "capsule.toml", "frames = x\n");
    for (uint32_t k : {0u, 1u, 2u, 4u}) write(capsules / "500-3" / cap::preview_name(k), "P6\n");
    const std::vector<cap::Entry> entries = cap::list(capsules);
    EXPECT_EQ(names(entries), (std::vector<std::string>{"500-3", "500-2", "500", "12-99", "12-2"}));
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].previews, 3u);  // 000 to 002: 003 is missing
    EXPECT_GT(entries[0].newest_preview_time, 0);
    EXPECT_EQ(entries[1].frames, 300u);
    EXPECT_EQ(entries[2].frames, 0u);
    EXPECT_EQ(entries[3].seconds, 12);
    EXPECT_TRUE(cap::list(capsules / "none").empty());
}

TEST(CapsuleList, TheChecksBeforeALoad) {
    vt_test::TempDir dir;
    const fs::path c = dir.path();
    struct Case {
        const char* what;
        uint32_t frames;
        size_t records;
        bool complete;
    } cases[] = {{"frames as recorded", 300, 300, true}, {"300 frames, 299 records", 300, 299, false},
                 {"no frames line", 0, 3, false}};
    for (const Case& k : cases) {
        // Both files are rewritten on each turn, so one folder serves all the cases. A count that
        // differs from the records by one is refused, and so is a count of 0.
        finished(c / "1", k.frames, k.records);
        float pitch = 9;
        EXPECT_EQ(cap::check_complete(c / "1", pitch), k.complete) << k.what;
    }
}

TEST(CapsuleList, TheLanguageOfACapsule) {
    vt_test::TempDir dir;
    savestate_reset();
    savestate_configure((dir.path() + "/slots").c_str(), kBios, kEntry, "", 0);
    // The size is 2 MiB, the least the state_ram_matches link below accepts, and the fill is the
    // byte it looks for.
    const std::string ram(2097152, '\x11');
    struct Case {
        const char* what;
        std::string language;  // empty: no language key
        std::string state;
        bool compatible;
    } cases[] = {
        {"English, as the active one", "English", "", true},
        {"French while none is active", "French", "", false},
        {"a language outside the four", "Klingon", "", false},
        {"no key, the state's RAM matches", "", blob({{1, "x"}, {2, ram}}), true},
        {"no key, two RAM sections", "", blob({{2, ram}, {2, ram}}), false},
        {"no key, a short RAM", "", blob({{2, ram.substr(1)}}), false},
        {"no key, no state", "", "", false},
    };
    cap::GameLinks links = cap::program_links();
    // An empty current language counts as English: the first case matches it, and the message
    // names English as the active one.
    links.current_language = [] { return std::string(); };
    links.state_ram_matches = [](const uint8_t* bytes, size_t n) { return n >= 2097152 && bytes[0] == 0x11; };
    cap::set_links(links);
    for (const Case& k : cases) {
        const fs::path c = fs::path(dir.path()) / "1700000000";
        // The state of the case before must go, or a case that writes none would be judged by a
        // leftover file.
        fs::remove_all(c);
        finished(c, 3, 3, k.language);
        if (!k.state.empty()) write(c / slot0_name(), k.state);
        testing::internal::CaptureStderr();
        EXPECT_EQ(cap::language_matches(c), k.compatible) << k.what;
        const std::string err = testing::internal::GetCapturedStderr();
        // The capture spans just the one call, so a match must print nothing and a refusal exactly
        // this line.
        EXPECT_EQ(err, k.compatible ? "" : "vantorque: capsule: the state of " + c.string() +
                                               " has an incompatible disc language (active English)\n")
            << k.what;
    }
}

TEST(CapsuleList, ReplayOfAnIncompatibleCapsuleEndsWithTwo) {
    Machine m;
    savestate_reset();
    savestate_configure(m.slots().c_str(), kBios, kEntry, "", 0);
    const fs::path c = fs::path(m.root()) / "old" / "1700000000";
    finished(c, 3, 3, "");
    const std::string ram(2097152, '\0');
    // Two RAM sections and no language key are refused whatever the RAM holds, so this test needs
    // no link of its own.
    write(c / slot0_name(), blob({{2, ram}, {2, ram}}));
    // The replay is asked for through the environment, which has to be set before run().
    m.env["PSX_VANTORQUE_CAPSULE_REPLAY"] = c.string();
    testing::internal::CaptureStderr();
    m.run();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(layer().status, 2);
    EXPECT_NE(err.find("vantorque: capsule: the state of " + c.string() +
                       " has an incompatible disc language (active English)\n"),
              std::string::npos)
        << err;
    // The refusal comes before the replay gets going: the run ends after one vblank at most.
    EXPECT_LE(m.vblanks(), 1u);
}

TEST(CapsuleList, Removal) {
    vt_test::TempDir dir;
    const fs::path capsules = dir.path();
    finished(capsules / "1700000000", 3, 3);
    fs::create_directories(capsules / "1700000001");
    fs::create_directory_symlink(capsules / "1700000000", capsules / "1700000002");
    EXPECT_FALSE(cap::remove(capsules, "1700000002"));  // a link is not a capsule folder
    // Refusing the link must also leave the folder it points to untouched.
    EXPECT_TRUE(fs::exists(capsules / "1700000000" / "input.bin"));
    EXPECT_FALSE(cap::remove(capsules, "0170"));
    EXPECT_FALSE(cap::remove(capsules, "1700000003"));
    EXPECT_TRUE(cap::remove(capsules, "1700000000"));
    // A folder with a capsule's name can be removed even when it is empty.
    EXPECT_TRUE(cap::remove(capsules, "1700000001"));
    EXPECT_FALSE(fs::exists(capsules / "1700000000"));
    EXPECT_FALSE(fs::exists(capsules / "1700000001"));
}

TEST(CapsuleKeys, F12ViewsTheNewestFinishedCapsule) {
    Machine m;
    m.vblank_limit = 260;
    std::string seen_status;
    // Outside a recording this gives the largest size_t, so the comparison with 5 below can't stop
    // or start anything then.
    auto frames = [] { return cap::state().recording == cap::Rec::recording ? cap::state().frames.size() : size_t(-1); };
    m.each_vblank = [&](uint64_t v) {
        if (v == 100) cap::toggle_recording();
        if (frames() == 5) cap::toggle_recording();  // a capsule of 7 records
        if (v == 150) {
            // A newer one that never finished, and a folder that is no capsule.
            fs::create_directories(m.capsules() + "/9000000000");
            fs::create_directories(m.capsules() + "/9000000001-1");
            cap::capsule_key(false, false, true);  // Shift alone: nothing
            cap::capsule_key(true, false, false);  // a repeat: nothing
            EXPECT_FALSE(cap::state_load_pending());
            EXPECT_EQ(cap::busy(), 0);
            cap::capsule_key(false, false, false);
            EXPECT_TRUE(cap::state_load_pending());
        }
    };
    // The status of the vblank that gave the slots back (it lasts a second).
    m.after_vblank = [&](uint64_t v) {
        // Only the first text after the load has ended is kept. It is gone again before the run
        // stops at vblank 260, so it can't be read afterwards.
        if (v > 150 && seen_status.empty() && !cap::state_load_pending() && cap::status_text())
            seen_status = cap::status_text();
    };
    testing::internal::CaptureStderr();
    m.run();
    const std::string err = testing::internal::GetCapturedStderr();
    const auto folders = m.folders();
    // The three are the recorded capsule, which comes first, and the two folders made at vblank
    // 150.
    ASSERT_EQ(folders.size(), 3u) << err;
    EXPECT_NE(err.find("vantorque: capsule: the state of " + folders[0] + " is loaded\n"), std::string::npos) << err;
    EXPECT_EQ(seen_status, "capsule loaded");
    EXPECT_FALSE(cap::state_load_pending());
}

TEST(CapsuleKeys, F12WithoutCapsules) {
    Machine m;
    m.vblank_limit = 3;
    m.each_vblank = [](uint64_t v) {
        // The press at vblank 1 is close enough to the limit of 3 for its text to be still showing
        // when the run ends.
        if (v == 1) cap::capsule_key(false, false, false);
    };
    m.run();
    EXPECT_EQ(cap::status_text(), std::string("no capsule"));
}

}  // namespace
