// The blob: its header check with the reason words, the file and memory forms, the
// acceptance rules and the refusals that leave the machine as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <zlib.h>

#include "blob_edit.h"
#include "core/bus/mem.h"
#include "core/dispatch/site_tables.h"
#include "core/time/sched.h"
#include "game/state/identity_tags.h"
#include "gpu/gpu.h"
#include "state/savestate.h"
#include "state/savestate_blob.h"
#include "state_machine.h"
#include "temp_dir.h"

using namespace state_test;

namespace {

// Each test starts from a reset machine, captures it into a blob, spoils either the blob or the
// live machine, and loads the blob back to see what the loader takes, refuses or restores. The
// machine lives partly in the fixture's cpu and partly in shared RAM, VRAM and scheduler state, so
// a test changes both to prove that a load did or did not reach them. Capturing again and
// comparing bytes is the usual proof. The edits go through parse and build, which leave the
// header's section count to the caller.
class Blobs : public ::testing::Test {
protected:
    void SetUp() override { reset_machine(cpu); }
    // The header is checked twice, with and without a reason buffer, and the verdicts must agree,
    // so every use of this helper covers the null buffer too. The length is passed apart from the
    // vector so that a case can claim fewer bytes than it holds.
    std::string check(const std::vector<uint8_t>& b, size_t length, bool* ok = nullptr) {
        char reason[256];
        const int verdict = savestate_check_header(b.data(), length, kBios, kEntry, reason, sizeof reason);
        if (ok) *ok = verdict;
        EXPECT_EQ(verdict, savestate_check_header(b.data(), length, kBios, kEntry, nullptr, 0)) << "no reason buffer";
        return reason;
    }
    // Loads `b` and returns its verdict with the lines written to standard error.
    int load(const std::vector<uint8_t>& b, std::string* err, savestate_resume_check rc = nullptr) {
        ::testing::internal::CaptureStderr();
        // With rc left null no resume check is asked for, so the tests can load blobs with any pc;
        // only the resume test passes one.
        const int ok = savestate_load_blob(b.data(), b.size(), kBios, kEntry, &cpu, rc, 0);
        *err = ::testing::internal::GetCapturedStderr();
        return ok;
    }
    cpu_state cpu{};
    vt_test::TempDir dir;
};

// Takes the blob by value, so the caller's copy stays good and calls can be nested to spoil two
// words. Word 8, for example, is at byte 32.
std::vector<uint8_t> with_header_word(std::vector<uint8_t> b, int word, uint32_t v) {
    put32(b, 4 * size_t(word), v);
    return b;
}

// The header holds the codegen hash as the build's alias, and a state of a known earlier
// build (its fingerprint apart from ours by the compatibility tag) is read.
TEST_F(Blobs, TheGameLayersIdentityTagsDecideWhichBuildsStatesLoad) {
    const std::vector<uint8_t> good = capture(cpu);
    EXPECT_EQ(get32(good, 16), vantorque_codegen_hash_alias(0x7A3C91E6u));
    const uint32_t tag = vantorque_known_identity_tag(vantorque_build_identity());
    ASSERT_NE(tag, 0u);
    const uint32_t ours = get32(good, 32);
    EXPECT_EQ(ours, savestate_fingerprint());
    bool ok = false;
    // XOR with the tag turns our fingerprint into that of the known earlier build. Flipping one
    // more bit, as the next check does, matches neither build and must be refused.
    EXPECT_EQ(check(with_header_word(good, 8, ours ^ tag), good.size(), &ok), "");
    EXPECT_TRUE(ok) << "an earlier build's state";
    EXPECT_EQ(check(with_header_word(good, 8, ours ^ tag ^ 1), good.size(), &ok),
              "enhancement_memory_layout_or_execution_profile_or_host_provider");
    EXPECT_FALSE(ok);
}

// Mismatches can be reported together, joined by commas, as the magic and version case shows. A
// wrong fingerprint is reported alone: that case also spoils the BIOS word, which must not appear
// in the text.
TEST_F(Blobs, TheHeaderCheckNamesEveryReason) {
    const std::vector<uint8_t> good = capture(cpu);
    struct Case {
        const char* what;
        std::vector<uint8_t> blob;
        size_t length;
        const char* reason;
    };
    // The header is nine 32-bit words, 36 bytes, so 35 is the longest length that is still
    // truncated.
    const Case cases[] = {
        {"35 bytes", good, 35, "missing_or_truncated"},
        {"magic and version", with_header_word(with_header_word(good, 0, 0xDEADBEEF), 1, 6), good.size(),
         "magic=DEADBEEF(want 50535842),version=6(want 7..10)"},
        {"bios word", with_header_word(good, 2, 1), good.size(), "bios=00000001(want 0B105C0D)"},
        {"entry word", with_header_word(good, 3, 0x80020000), good.size(), "entry=80020000(want 80010000)"},
        {"codegen hash", with_header_word(good, 4, 7), good.size(), "codegen_hash=00000007(want 5E21B0C4)"},
        {"abi tag", with_header_word(good, 5, 34), good.size(), "abi_tag=34(want 35)"},
        {"codegen version", with_header_word(good, 6, 17), good.size(), "codegen_ver=17(want 18)"},
        {"fingerprint, and nothing after it", with_header_word(with_header_word(good, 8, 0x12345678), 2, 1),
         good.size(), "enhancement_memory_layout_or_execution_profile_or_host_provider"},
        {"the writer's own header", good, good.size(), ""},
    };
    for (const Case& c : cases) {
        bool ok = false;
        EXPECT_EQ(check(c.blob, c.length, &ok), c.reason) << c.what;
        EXPECT_EQ(ok, c.reason[0] == 0) << c.what;
    }
    // One byte over 64 MiB. The good header is copied in so that size is the only thing left to
    // refuse.
    std::vector<uint8_t> huge(0x4000001);
    std::memcpy(huge.data(), good.data(), 36);
    EXPECT_EQ(check(huge, huge.size()), "too_large");
}

TEST_F(Blobs, ABlobOfTheOtherRamSizeIsNamedByItsSize) {
    const std::vector<uint8_t> small = capture(cpu);
    mem_set_8mb_request(1);
    mem_apply_ram_size();
    // The blob was captured before the larger RAM was applied, so its fingerprint is of the 2 MiB
    // machine while the running one is 8 MiB.
    const std::string reason = check(small, small.size());
    // RAM size is not part of the fixture, so it is put back here, before the assertion, instead
    // of leaking into later tests.
    mem_clear_8mb_request();
    mem_apply_ram_size();
    EXPECT_EQ(reason, "main_ram=2MiB(want 8MiB)");
}

TEST_F(Blobs, FilesCompressLargeSectionsAndMemoryCapturesStoreEverythingRaw) {
    const Blob file = parse(file_blob(cpu, dir.path() + "/a.pst"));
    ASSERT_EQ(file.header[7], file.records.size());
    EXPECT_EQ(file.header[7], 19u);
    for (const Record& r : file.records) {
        const size_t raw = payload(r).size();
        // The threshold is on the raw size, not on what compression gains: section 1, 524 bytes
        // raw, is compressed, while one of 255 bytes would be stored as it is.
        EXPECT_EQ(r.encoding, raw >= 256 ? 1u : 0u) << "section " << r.id << " of " << raw << " bytes";
    }
    // A null buffer with capacity 0 asks the capture to allocate. It hands back the buffer and its
    // capacity, here a multiple of 64 KiB, and the caller keeps both for the next call and frees
    // the buffer in the end.
    uint8_t* buffer = nullptr;
    size_t capacity = 0, length = 0;
    ASSERT_TRUE(savestate_capture_reuse(&cpu, kBios, kEntry, &buffer, &capacity, &length));
    EXPECT_EQ(capacity % 65536, 0u);
    EXPECT_GE(capacity, length);
    const uint8_t* first = buffer;
    ASSERT_TRUE(savestate_capture_reuse(&cpu, kBios, kEntry, &buffer, &capacity, &length));
    EXPECT_EQ(buffer, first) << "a big enough buffer is reused";
    const Blob memory = parse(std::vector<uint8_t>(buffer, buffer + length));
    for (const Record& r : memory.records) EXPECT_EQ(r.encoding, 0u) << r.id;
    std::free(buffer);
    // Null with a capacity of 100 contradicts itself, and the capture must fail rather than write
    // through it.
    uint8_t* lone = nullptr;
    size_t some = 100;
    EXPECT_FALSE(savestate_capture_reuse(&cpu, kBios, kEntry, &lone, &some, &length)) << "capacity without a buffer";
}

TEST_F(Blobs, ThePcWordIsTheContextsAndLzcrFollowsLzcs) {
    struct Case {
        uint32_t lzcs, lzcr;
    };
    // LZCR counts the leading bits equal to the sign bit, so ones count as well as zeros:
    // 0xF0000000 starts with four ones and gives 4, 0x00FF0000 with eight zeros and gives 8.
    const Case cases[] = {{0, 32}, {0xFFFFFFFF, 32}, {1, 31}, {0x80000000, 1}, {0xF0000000, 4}, {0x00FF0000, 8}};
    for (const Case& c : cases) {
        cpu.gte_data[30] = c.lzcs;
        // A stale value no count can reach (the largest is 32), so the capture has to work out
        // LZCR from LZCS instead of copying this register.
        cpu.gte_data[31] = 99;
        cpu.pc = 0x80012344;
        Blob b = parse(capture(cpu));
        const std::vector<uint8_t> words = payload(*find(b, 1));
        ASSERT_EQ(words.size(), 524u);
        // Section 1 is 131 words, with the GTE data registers from word 67; register 31 is
        // therefore word 98, at byte 392. The pc is word 32, at byte 128.
        EXPECT_EQ(get32(words, 4 * (67 + 31)), c.lzcr) << std::hex << c.lzcs;
        EXPECT_EQ(get32(words, 4 * 32), 0x80012344u);
    }
}

// Every owned section comes back: the machine after a load is the one captured.
TEST_F(Blobs, AMemoryCaptureRestoresTheMachineItWasTakenFrom) {
    cpu.gte_busy_cycle = sched_now() + 120;
    cpu.mult_ready_cycle = sched_now() + 7;
    cpu.load_pending[5] = 2;
    dispatch_set_game_entry_reached(1);
    const std::vector<uint8_t> before = capture(cpu);
    // From here to the load, RAM, scratchpad, VRAM, the counter, the entry flag and a register are
    // all changed, so a section that was not applied shows up as a difference.
    std::memset(mem_ram() + 0x1000, 0xA5, 0x4000);
    std::memset(mem_scratchpad(), 0x5A, 64);
    gpu_vram()[1000] ^= 0x7FFF;
    sched_state.counter += 1000000;
    dispatch_set_game_entry_reached(0);
    cpu.r[4] = 0x1234;
    std::string err;
    ASSERT_TRUE(load(before, &err)) << err;
    EXPECT_NE(err.find("savestate: load_timing read=0.0 inflate="), std::string::npos) << err;
    EXPECT_TRUE(capture(cpu) == before);
    // Compared with the counter as it reads after the load. The equal captures above only cover
    // what the writer stores; these last checks read the live fields.
    EXPECT_EQ(cpu.gte_busy_cycle, sched_now() + 120) << "latencies are distances from the counter";
    EXPECT_EQ(cpu.load_pending[5], 2);
    EXPECT_EQ(dispatch_game_entry_reached(), 1);
}

using Edit = std::function<void(std::vector<uint8_t>&)>;

// Edits of the blob's records (the count follows the records).
Edit on_blob(std::function<void(Blob&)> f) {
    return [f](std::vector<uint8_t>& bytes) {
        Blob b = parse(bytes);
        f(b);
        // build writes the count as it stands, so without this an added or dropped record would be
        // refused for a wrong count, or ignored, and not tested for itself.
        b.header[7] = uint32_t(b.records.size());
        bytes = build(b);
    };
}
// The section goes back uncompressed, so a refusal comes from its contents or size and not from a
// broken stream. The id must be in the blob, since the result of find is used unchecked.
Edit on_payload(uint32_t id, std::function<void(std::vector<uint8_t>&)> f) {
    return on_blob([id, f](Blob& b) {
        Record& r = *find(b, id);
        std::vector<uint8_t> raw = payload(r);
        f(raw);
        set_payload(r, raw);
    });
}
Edit fill_payload(uint32_t id, uint8_t byte) {
    return on_payload(id, [byte](std::vector<uint8_t>& p) { std::fill(p.begin(), p.end(), byte); });
}

struct Refusal {
    const char* what;
    Edit edit;
    const char* line;  // written to standard error, "" for none
};

// A refused blob leaves the machine byte for byte as it was, whatever it holds.
TEST_F(Blobs, CorruptBlobsAreRefusedBeforeAnythingChanges) {
    const std::string path = dir.path() + "/base.pst";
    cpu.pc = 0x80010000;
    // The base comes from a file and not from memory because the stream cases below need
    // compressed sections.
    const std::vector<uint8_t> base = file_blob(cpu, path);
    // The machine loaded over is another: its refusals must not reach it.
    std::memset(mem_ram() + 0x2000, 0x3C, 0x100);
    cpu.r[8] = 0xABCD;
    const std::vector<uint8_t> machine = capture(cpu);
    std::vector<Refusal> cases = {
        {"wrong magic", [](auto& b) { put32(b, 0, 0x11111111); }, "boot_state: reject — magic=11111111(want 50535842)\n"},
        {"wrong version", [](auto& b) { put32(b, 4, 11); }, "boot_state: reject — version=11(want 7..10)\n"},
        {"wrong BIOS", [](auto& b) { put32(b, 8, 0); }, "boot_state: reject — bios=00000000(want 0B105C0D)\n"},
        {"wrong entry", [](auto& b) { put32(b, 12, 0x80010001); }, "boot_state: reject — entry=80010001(want 80010000)\n"},
        {"two sections 18", on_blob([](Blob& b) { b.records.push_back(*find(b, 18)); }), ""},
        {"section 18 holding 2", on_payload(18, [](auto& p) { p[0] = 2; }), ""},
        {"a short inflate", on_blob([](Blob& b) {
             // The first stored word is the raw length. One less than the truth makes the stream
             // yield more than it declares.
             Record& r = *find(b, 2);
             put32(r.stored, 0, get32(r.stored, 0) - 1);
         }), ""},
        {"a stream inflating past its id's largest size", on_blob([](Blob& b) {
             // The stream is valid and its declared length of 4096 is true, so only the size limit
             // of section 3 can refuse it. compress2 sets n to the real stream size, and the
             // second resize trims the spare room.
             Record& r = *find(b, 3);
             std::vector<uint8_t> big(4096, 1);
             uLongf n = compressBound(big.size());
             r.stored.assign(n + 4, 0);
             compress2(r.stored.data() + 4, &n, big.data(), big.size(), 1);
             r.stored.resize(n + 4);
             put32(r.stored, 0, 4096);
             r.encoding = 1;
         }), ""},
        {"section 21's count against its size", on_payload(21, [](auto& p) { put32(p, 0, 1); }), ""},
        {"section 4 of 10 bytes", on_payload(4, [](auto& p) { p.resize(10); }), ""},
        {"section 14 of 6 bytes", on_payload(14, [](auto& p) { p.resize(6); }), ""},
        {"a version 9 blob without section 18", on_blob([](Blob& b) {
             // The version word stays 9, which requires section 18; the same blob marked version 8
             // loads in a later test.
             std::erase_if(b.records, [](const Record& r) { return r.id == 18; });
         }), ""},
        {"a version 10 blob without section 22", [](auto& b) { put32(b, 4, 10); }, ""},
        {"a section 22 in a version 9 blob", on_blob([](Blob& b) {
             Record r;
             r.id = 22;
             r.stored = {'M', 'S', 'N', 'P'};
             b.records.push_back(r);
         }), ""},
        {"bad GPU fields", fill_payload(7, 0xFF), ""},
        {"bad DMA fields", fill_payload(12, 0xFF), ""},
        {"bad MDEC fields", fill_payload(15, 0xFF), ""},
        {"a count beyond the records", [](auto& b) { put32(b, 28, get32(b, 28) + 1); }, ""},
    };
    // Truncation at each record boundary, and a flipped byte in each zlib stream.
    const Blob parsed = parse(base);
    // Starts at 1 so that at least one whole record remains. The header still promises the full
    // count, so each cut blob ends where another record is due.
    for (size_t i = 1; i < parsed.records.size(); ++i) {
        const size_t at = parsed.records[i].offset;
        cases.push_back({"truncated at a section boundary", [at](auto& b) { b.resize(at); }, ""});
    }
    for (const Record& r : parsed.records)
        if (r.encoding == 1) {
            // The stream's last byte: a flip there can never decode to the same bytes.
            const size_t at = r.offset + 16 + r.stored.size() - 1;
            // The 16 bytes are the record header: a record at 36 with 100 stored bytes ends at
            // byte 151. That byte belongs to the zlib checksum, so the data inflates in full
            // before the error appears.
            cases.push_back({"a flipped byte in a stream", [at](auto& b) { b[at] ^= 0x40; }, ""});
        }
    for (const Refusal& c : cases) {
        std::vector<uint8_t> bad = base;
        c.edit(bad);
        std::string err;
        EXPECT_FALSE(load(bad, &err)) << c.what;
        EXPECT_EQ(err, c.line) << c.what;
        // After a failure the machine is loaded back, so that one bad case does not make the
        // following ones fail as well.
        if (capture(cpu) != machine) {
            ADD_FAILURE() << c.what << ": the machine changed";
            ASSERT_TRUE(load(machine, &err));
        }
    }
}

// The resume check runs on section 1's pc before the first section is applied.
TEST_F(Blobs, ARefusedResumePcLeavesTheMachineUntouched) {
    cpu.pc = 0x80000080;
    const std::vector<uint8_t> blob = capture(cpu);
    // Makes the live RAM differ from the blob's, so a RAM section applied before the pc was
    // refused would be seen in the last comparison.
    std::memset(mem_ram() + 0x3000, 0x77, 0x100);
    cpu.pc = 0x80010000;
    const std::vector<uint8_t> machine = capture(cpu);
    std::string err;
    EXPECT_FALSE(load(blob, &err, savestate_valid_resume_pc));
    EXPECT_EQ(err, "boot_state: reject restored resume pc=0x80000080\n");
    EXPECT_TRUE(capture(cpu) == machine);
}

TEST_F(Blobs, OptionalOldAndUnknownSectionsLoad) {
    const std::vector<uint8_t> base = capture(cpu);
    struct Case {
        const char* what;
        Edit edit;
    };
    const Case cases[] = {
        {"version 8 without section 18", [](auto& b) {
             // on_blob returns an edit, which is run on the spot; the version word is then lowered
             // in the rebuilt bytes.
             on_blob([](Blob& x) { std::erase_if(x.records, [](const Record& r) { return r.id == 18; }); })(b);
             put32(b, 4, 8);
         }},
        {"no sections 16, 19, 20, 21", on_blob([](Blob& x) {
             std::erase_if(x.records, [](const Record& r) { return r.id == 16 || r.id >= 19; });
         })},
        {"an unknown section 40 with a stream that would not inflate", on_blob([](Blob& x) {
             Record r;
             r.id = 40;
             r.encoding = 1;
             // The first four bytes read as a raw length of 0x03FFFFFF and the rest is no zlib
             // stream, so the load succeeds only if an unknown id is skipped without inflating it.
             r.stored = {0xFF, 0xFF, 0xFF, 0x03, 1, 2, 3};
             x.records.push_back(r);
         })},
        {"bytes after the last section", [](auto& b) { b.insert(b.end(), 100, 0xEE); }},
        {"an 8-byte section 4", on_payload(4, [](auto& p) { p.resize(8); })},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> blob = base;
        c.edit(blob);
        std::string err;
        EXPECT_TRUE(load(blob, &err)) << c.what << "\n" << err;
    }
}

TEST_F(Blobs, TwoRamSectionsAreBothAppliedAndTheLaterWins) {
    std::memset(mem_ram(), 0x11, 16);
    const std::vector<uint8_t> first = capture(cpu);
    std::memset(mem_ram(), 0x22, 16);
    Blob later = parse(capture(cpu));
    Blob b = parse(first);
    // The first blob now holds two RAM sections, 0x11 and then 0x22. If the earlier one won, byte
    // 0 would end as 0x11.
    b.records.push_back(*find(later, 2));
    b.header[7] = uint32_t(b.records.size());
    std::string err;
    ASSERT_TRUE(load(build(b), &err)) << err;
    EXPECT_EQ(mem_ram()[0], 0x22);
}

TEST_F(Blobs, TheFileWriteLeavesTheTargetWhenEveryTemporaryNameIsTaken) {
    const std::string target = dir.path() + "/slot.pst";
    write_bytes(target, {1, 2, 3});
    // Takes all the names the writer tries, numbers 0 to 63 under this process's id. It must then
    // give up and leave the target's three bytes alone, not write over it directly.
    for (unsigned n = 0; n < 64; ++n)
        write_bytes(target + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(n), {0});
    EXPECT_FALSE(savestate_write_file(&cpu, kBios, kEntry, target.c_str()));
    EXPECT_EQ(read_bytes(target), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_FALSE(savestate_write_file(&cpu, kBios, kEntry, ""));
}

TEST_F(Blobs, ThePaletteRowIsRepairedOnlyWhenBothRowsMatch) {
    const uint16_t a[16] = {0x032D, 0x8988, 0x1746, 0xBC17, 0x2D2D, 0xBC2D, 0x17BC, 0x8365,
                            0x8317, 0x0365, 0x8303, 0x6517, 0x6565, 0x89AC, 0x0765, 0x1783};
    const uint16_t b[16] = {0x864F, 0x5B4F, 0x5718, 0x5757, 0x2EAE, 0x572E, 0x572E, 0x1818,
                            0x2E4F, 0x1811, 0x2E4F, 0x4F57, 0x0918, 0x094F, 0x4909, 0x0B4C};
    struct Case {
        const char* what;
        bool row_b;  // row 481 holds palette B
        bool repaired;
    };
    const Case cases[] = {{"A over B", true, true}, {"A over something else", false, false}};
    for (const Case& c : cases) {
        // VRAM is 1024 halfwords wide, so this is x 496 on row 480, and the loop below fills the
        // same columns one row down.
        std::memcpy(gpu_vram() + 480 * 1024 + 496, a, sizeof a);
        for (int i = 0; i < 16; ++i) gpu_vram()[481 * 1024 + 496 + i] = c.row_b ? b[i] : uint16_t(i);
        const std::vector<uint8_t> blob = capture(cpu);
        // Clears 4096 bytes, rows 480 and 481 whole, so what is compared afterwards was put there
        // by the load.
        std::memset(gpu_vram() + 480 * 1024, 0, 4096);
        std::string err;
        ASSERT_TRUE(load(blob, &err)) << err;
        const uint16_t* row = gpu_vram() + 480 * 1024 + 496;
        // With A over B, row 480 comes back holding B. With 0 to 15 beneath it, A is kept as
        // captured.
        EXPECT_EQ(std::memcmp(row, c.repaired ? b : a, sizeof a), 0) << c.what;
    }
}

}  // namespace
