// The capture store's files, byte for byte: the snapshot text and its runs, the history
// folder's names, the latest rule and the addendum log.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/bus/code_pages.h"
#include "core/hash/checksum.h"
#include "overlays/capture/capture_store.h"
#include "overlays/capture/overlay_capture.h"
#include "fuzz_corpus.h"
#include "temp_dir.h"

// Drives the snapshot writer through real files in a temporary folder. A test marks bits in an
// Evidence's maps, write() hands those maps and a RAM image over, and the test reads back the
// store, the .d history folder and the addendum log. The digest that write() returns ties them
// together, as it names the history file and stands in the log line. The store path and history
// settings outlive a call, so the fixture resets them around each test and sets the path before
// any write.
bool fuzz_capture_json(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

namespace {

// 512 pages of 4096 bytes take one bit each in 16 words; the other maps hold one bit per 4-byte
// word of RAM, 0x200000 / 4 / 32 = 16384 words.
constexpr uint32_t kRam = 0x200000, kPageWords = 16, kBitmapWords = kRam / 4 / 32;

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Page 40 is bit 8 of word 1. Nothing checks the range, so n must stay below 32 times the map's
// size.
void set_bit(std::vector<uint32_t>& map, uint32_t n) { map[n / 32] |= 1u << (n % 32); }

struct Evidence {
    std::vector<uint8_t> ram = std::vector<uint8_t>(kRam);
    std::vector<uint32_t> pages = std::vector<uint32_t>(kPageWords), executed = std::vector<uint32_t>(kBitmapWords),
                          dispatch = std::vector<uint32_t>(kBitmapWords);
    // In the record these come out as kuseg, kseg0 and kseg1, in that order.
    std::vector<uint32_t> segments[3] = {std::vector<uint32_t>(kBitmapWords), std::vector<uint32_t>(kBitmapWords),
                                         std::vector<uint32_t>(kBitmapWords)};
    // A page selected with one executed word in it.
    void executed_page(uint32_t page) {
        set_bit(pages, page);
        // A page holds 1024 words, so this is its first one: page 0x40 gives bit 0x10000, address
        // 0x40000.
        set_bit(executed, page * 1024);
    }
    uint64_t write(uint32_t sequence, const char* reason = "autocap") {
        const uint32_t* const segs[3] = {segments[0].data(), segments[1].data(), segments[2].data()};
        return overlay_capture_write_snapshot(kPageWords, pages.data(), dispatch.data(), segs, executed.data(),
                                              ram.data(), reason, sequence);
    }
};

class CaptureStore : public ::testing::Test {
protected:
    vt_test::TempDir dir;
    std::string store;
    void SetUp() override {
        code_pages_reset();
        overlay_capture_store_reset();
        store = dir.path() + "/overlay_captures.json";
        ASSERT_TRUE(overlay_capture_set_store_path(store.c_str()));
    }
    void TearDown() override {
        overlay_capture_reset();  // the preserve writer the store path started
        overlay_capture_store_reset();
    }
    // Sorted, since a directory is read in no fixed order; a missing .d folder throws.
    std::vector<std::string> history() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(store + ".d")) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    nlohmann::json records() const { return nlohmann::json::parse(read_file(store)); }
    std::vector<std::string> addendum() const {
        std::vector<std::string> lines;
        std::ifstream in(dir.path() + "/overlay_captures.addendum.jsonl");
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

std::string kseg0(uint32_t page) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", 0x80000000u + page * 4096);
    return text;
}

std::string hex16(uint64_t v) {
    char text[24];
    std::snprintf(text, sizeof text, "%016llX", (unsigned long long)v);
    return text;
}

TEST_F(CaptureStore, EmptySnapshotIsFiveBytesAndOneHistoryFile) {
    Evidence e;
    const uint64_t digest = e.write(1);
    EXPECT_EQ(read_file(store), "[\n\n]\n");
    EXPECT_EQ(digest, xlate_hash("[\n\n]\n", 5));
    EXPECT_EQ(history(), std::vector<std::string>{hex16(digest) + ".json"});
    // A selected page without evidence writes no record either.
    set_bit(e.pages, 40);
    EXPECT_EQ(e.write(2), digest);
    EXPECT_EQ(history().size(), 1u);
}

TEST_F(CaptureStore, RecordTextKeyByKey) {
    Evidence e;
    e.ram[0x20000] = 'M', e.ram[0x20001] = 'a', e.ram[0x20002] = 'n';
    set_bit(e.pages, 0x20);
    set_bit(e.executed, 0x20000 / 4 + 1);
    set_bit(e.dispatch, 0x20000 / 4 + 2);
    // Word 2 is entered through kuseg and kseg1, word 3 through kseg0. The plain entry list and
    // the seeds still name both by their kseg0 address; the segments object tells them apart.
    set_bit(e.segments[0], 0x20000 / 4 + 2);
    set_bit(e.segments[2], 0x20000 / 4 + 2);
    set_bit(e.dispatch, 0x20000 / 4 + 3);
    set_bit(e.segments[1], 0x20000 / 4 + 3);
    ASSERT_NE(e.write(1), 0u);
    const std::string text = read_file(store);
    // 14 is the length of the key with its opening quote. A page and its 4-byte guard are 4100
    // bytes, or 1367 groups of up to three, each written as four characters: 5468.
    const std::string b64 = text.substr(text.find("\"bytes_b64\": \"") + 14, 5468);
    EXPECT_EQ(b64.substr(0, 4), "TWFu");
    EXPECT_EQ(b64.substr(b64.size() - 4), "AAA=") << "4100 bytes end in a group of two";
    const std::string want =
        "[\n  {\n    \"schema\": \"morvelant overlay capture v3\",\n    \"load_addr\": \"0x80020000\",\n"
        "    \"size\": 4100,\n    \"guard_bytes\": 4,\n    \"bytes_b64\": \"" + b64 + "\",\n"
        "    \"executed_pcs\": [\"0x80020004\"],\n"
        "    \"dispatch_entry_pcs\": [\"0x80020008\", \"0x8002000C\"],\n"
        "    \"dispatch_entry_segments\": {\"kuseg\": [\"0x00020008\"], \"kseg0\": [\"0x8002000C\"], "
        "\"kseg1\": [\"0xA0020008\"]},\n"
        "    \"function_entry_pcs\": [],\n    \"seeds\": [\"0x80020008\", \"0x8002000C\"]\n  }\n]\n";
    EXPECT_EQ(text, want);
}

// A run's size includes its guard: three pages give 3 * 4096 + 4 = 12292 bytes. Where the run ends
// at the last page no RAM follows, so the guard is 0 and the size is the pages alone.
TEST_F(CaptureStore, RunsSplitAtTheirBordersAndGuardAtRamsEnd) {
    const uint32_t floor_page = mem_overlay_region_floor() / 4096;
    struct Case {
        const char* name;
        std::vector<uint32_t> pages;
        std::vector<std::pair<std::string, uint32_t>> runs;  // load_addr, size
        std::vector<uint32_t> guards;
    };
    const Case cases[] = {
        {"64 KiB border", {15, 16}, {{"0x8000F000", 4100}, {"0x80010000", 4100}}, {4, 4}},
        {"floor", {floor_page - 1, floor_page}, {{kseg0(floor_page - 1), 4100}, {kseg0(floor_page), 4100}}, {4, 4}},
        {"one run", {0x30, 0x31, 0x32}, {{"0x80030000", 3 * 4096 + 4}}, {4}},
        {"last page", {511}, {{"0x801FF000", 4096}}, {0}},
        {"run to the end", {510, 511}, {{"0x801FE000", 8192}}, {0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Every case starts from a reset store, so sequence 1 serves each time. The folder stays
        // the same, and the records read are those of the latest write.
        SetUp();
        Evidence e;
        for (uint32_t p : k.pages) e.executed_page(p);
        ASSERT_NE(e.write(1), 0u);
        const nlohmann::json r = records();
        ASSERT_EQ(r.size(), k.runs.size());
        for (size_t i = 0; i < r.size(); ++i) {
            EXPECT_EQ(r[i]["load_addr"], k.runs[i].first);
            EXPECT_EQ(r[i]["size"], k.runs[i].second);
            EXPECT_EQ(r[i]["guard_bytes"], k.guards[i]);
        }
    }
}

TEST_F(CaptureStore, SameDigestOtherContentTakesSuffixOne) {
    Evidence e;
    e.executed_page(0x40);
    // Learn the snapshot's digest, then put other bytes under its history name.
    const uint64_t digest = e.write(1);
    ASSERT_NE(digest, 0u);
    const std::string first = store + ".d/" + hex16(digest) + ".json";
    const std::string snapshot = read_file(first);
    // Acts as a second snapshot with the same digest: the name is taken, but the bytes differ.
    std::ofstream(first, std::ios::binary) << "other bytes";
    EXPECT_EQ(e.write(2), digest);
    const std::vector<std::string> want{hex16(digest) + "-1.json", hex16(digest) + ".json"};
    EXPECT_EQ(history(), want);
    EXPECT_EQ(read_file(store + ".d/" + hex16(digest) + "-1.json"), snapshot);
    EXPECT_EQ(e.write(3), digest);  // found under suffix 1: nothing new
    EXPECT_EQ(history(), want);
}

TEST_F(CaptureStore, OlderSequenceEntersHistoryButNotTheStore) {
    Evidence newer, older;
    newer.executed_page(0x50);
    older.executed_page(0x60);
    ASSERT_NE(newer.write(5), 0u);
    const std::string installed = read_file(store);
    // A digest comes back although the store keeps the newer snapshot, so a nonzero result does
    // not mean the store was replaced.
    EXPECT_NE(older.write(3), 0u);
    EXPECT_EQ(read_file(store), installed);
    EXPECT_EQ(history().size(), 2u);
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().extension() == ".tmp", false) << e.path();
}

TEST_F(CaptureStore, PathOf768BytesIsRefused) {
    // The refusal must leave the earlier path in force. 767 characters are still taken, and an
    // empty path brings back the default name.
    EXPECT_FALSE(overlay_capture_set_store_path(std::string(768, 'a').c_str()));
    EXPECT_EQ(std::string(overlay_capture_store_path_now()), store);
    EXPECT_TRUE(overlay_capture_set_store_path(std::string(767, 'a').c_str()));
    EXPECT_TRUE(overlay_capture_set_store_path(""));
    EXPECT_EQ(std::string(overlay_capture_store_path_now()), "overlay_captures.json");
}

TEST_F(CaptureStore, DurableHistoryAppendsOnePerDigest) {
    // Without a folder for copies each line carries the captures themselves, as version 1. The
    // game's name has its space and slash turned into underscores.
    overlay_capture_history_init(1, nullptr, "Van torque/1");
    Evidence e;
    e.executed_page(0x70);
    const uint64_t a = e.write(1);
    EXPECT_EQ(e.write(2), a);
    e.executed_page(0x90);
    const uint64_t b = e.write(3, "");
    const std::vector<std::string> lines = addendum();
    ASSERT_EQ(lines.size(), 2u);
    const nlohmann::json first = nlohmann::json::parse(lines[0]), second = nlohmann::json::parse(lines[1]);
    EXPECT_EQ(first["schema"], "morvelant overlay capture addendum v1");
    EXPECT_EQ(first["game"], "Van_torque_1");
    EXPECT_EQ(first["sequence"], 1);
    EXPECT_EQ(first["reason"], "autocap");
    EXPECT_EQ(first["fnv64"], hex16(a));
    // The third write is the second line: the log numbers its own records and does not take over
    // the caller's sequence 3.
    EXPECT_EQ(second["sequence"], 2);
    EXPECT_EQ(second["reason"], "snapshot");
    EXPECT_EQ(second["fnv64"], hex16(b));
    // The captures array is the store's, without white space outside its strings.
    const std::string tail = lines[1].substr(lines[1].find("\"captures\":"));
    // ordered_json keeps the keys in the file's order; plain json would sort them and the texts
    // would differ.
    EXPECT_EQ(tail, "\"captures\":" + nlohmann::ordered_json::parse(read_file(store)).dump() + "}");
}

TEST_F(CaptureStore, ImmutableCopiesAndTheirRecords) {
    const std::string copies = dir.path() + "/persist";
    fs::create_directory(copies);
    overlay_capture_history_init(1, copies.c_str(), nullptr);
    Evidence e;
    e.executed_page(0x70);
    const uint64_t digest = e.write(1);
    const std::vector<std::string> lines = addendum();
    ASSERT_EQ(lines.size(), 1u);
    const nlohmann::json rec = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(rec["schema"], "morvelant overlay capture addendum v2");
    EXPECT_EQ(rec["game"], "UNKNOWN");
    const std::string path = rec["snapshot"];
    const std::string session = rec["session"];
    EXPECT_EQ(path, copies + "/UNKNOWN_" + session + "_0001_" + hex16(digest) + ".json");
    EXPECT_EQ(read_file(path), read_file(store));
    // Eight characters, a T, six characters and a Z, the layout of a compact UTC time, come before
    // the -p.
    EXPECT_EQ(session.substr(8, 1), "T");
    EXPECT_EQ(session.substr(15, 3), "Z-p");
}

TEST_F(CaptureStore, FailedImmutableCopyFallsBackAndRetries) {
    overlay_capture_history_init(1, (dir.path() + "/missing").c_str(), "g");
    Evidence e;
    e.executed_page(0x70);
    e.write(1);
    e.write(2);  // the same content again: the copy is tried once more
    const std::vector<std::string> lines = addendum();
    // Two lines for one digest: a failed copy does not settle the content, unlike the plain
    // history, where a repeat adds nothing.
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& line : lines)
        EXPECT_EQ(nlohmann::json::parse(line)["schema"], "morvelant overlay capture addendum v1");
}

TEST_F(CaptureStore, CutOffLogLineGetsTheNextRecordOnANewLine) {
    overlay_capture_history_init(1, nullptr, "g");
    // No newline ends this text, so a record simply appended would run into it and neither could
    // be parsed.
    std::ofstream(dir.path() + "/overlay_captures.addendum.jsonl", std::ios::binary) << "{\"cut";
    Evidence e;
    e.write(1);
    const std::vector<std::string> lines = addendum();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "{\"cut");
    EXPECT_TRUE(nlohmann::json::accept(lines[1])) << lines[1];
}

TEST_F(CaptureStore, AddendumOfAnUnfinishedStringFails) {
    overlay_capture_history_init(1, nullptr, "g");
    // The string is never closed, and a record made of it would break the log's line.
    const std::string file = dir.write("cut.json", "[\"open string ");
    EXPECT_FALSE(write_capture_addendum(file.c_str(), "x", 1, 1));
    // Spaces inside the string stay, and the escaped quote must not be taken for its end, or the
    // blank before c would be lost.
    const std::string spaced = dir.write("spaced.json", "[ \"a b\\\" c\" ,\n 1 ]\n");
    EXPECT_TRUE(write_capture_addendum(spaced.c_str(), "x", 1, 1));
    const std::string line = addendum().back();
    EXPECT_EQ(line.substr(line.find("\"captures\":")), "\"captures\":[\"a b\\\" c\",1]}");
    EXPECT_TRUE(write_capture_addendum_ref("a\"b\\c\x01", "x", 2, 2));
    const std::string ref = addendum().back();
    EXPECT_EQ(ref.substr(ref.find("\"snapshot\":")), "\"snapshot\":\"a\\\"b\\\\c\\u0001\"}");
}

}  // namespace

namespace {

TEST(CaptureJsonFuzz, EverySeedAndItsCutsHoldTheProperty) {
    const auto seeds = vt_test::fuzz_corpus("capture_json");
    // An empty corpus would pass the loop without checking anything.
    ASSERT_GE(seeds.size(), 4u);
    for (const auto& [name, bytes] : seeds)
        for (size_t cut = 0; cut <= bytes.size(); ++cut) EXPECT_TRUE(fuzz_capture_json(bytes.data(), cut)) << name << " cut " << cut;
}

}  // namespace
