/*
 * Checks the helpers that list, read, restamp and archive save states, using real files in a
 * temporary folder. The bytes of a state come from header, put writes them below that folder, and
 * the listing, earlier-version or keeping call then works on the result. The slot is taken from
 * the file name and the identity from the header, so tests vary the two separately. Several
 * expectations need the ABI tag 35 and codegen version 18 written by header to equal those of
 * current_build_identity.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "launcher/trial/state_files.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using namespace vantorque::launcher;

namespace {

// Little-endian words fill the 36 header bytes: version at 4, entry word at 12, codegen hash at
// 16, ABI tag at 20, codegen version at 24 and fingerprint at 32. Tests below repeat these offsets
// as plain numbers, so a change of layout has to reach them too.
std::vector<uint8_t> header(uint32_t version, uint32_t codegen_hash = 0x11111111u, uint32_t fingerprint = 0xABCD0123u,
                            size_t size = 36) {
    // At least 36 bytes are made first so that each word has room, and the final resize cuts them
    // if asked. A size of 35 loses the top byte of the fingerprint, while 200 leaves 164 bytes of
    // 0xEE after the header.
    std::vector<uint8_t> bytes(std::max<size_t>(size, 36), 0xEE);
    put_u32_le(bytes, 0, 0x50535842u);
    put_u32_le(bytes, 4, version);
    put_u32_le(bytes, 8, 0x0B105u);
    put_u32_le(bytes, 12, 0x8001A2B4u);
    put_u32_le(bytes, 16, codegen_hash);
    put_u32_le(bytes, 20, 35);
    put_u32_le(bytes, 24, 18);
    put_u32_le(bytes, 28, 4);
    put_u32_le(bytes, 32, fingerprint);
    bytes.resize(size);
    return bytes;
}

// ASSERT_TRUE needs a function returning void and leaves only this helper: after a failed write
// the calling test is marked failed but goes on.
void put(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(write_file_bytes(path, bytes));
}

std::vector<std::string> listed(const fs::path& saves) {
    std::vector<std::string> names;
    for (const auto& state : list_save_states(saves))
        names.push_back(state.path.lexically_relative(saves).generic_string() + " [" + state.tag + "]");
    // Directory iteration has no fixed order. Sorting is by byte, so "openbios/French/" comes
    // before "openbios/state_" in the expected lists.
    std::sort(names.begin(), names.end());
    return names;
}

// A name needs eight upper-case hex digits and a two-digit slot from 00 to 11. Case counts
// everywhere, the prefix and extension included, and nothing may stand between the word and the
// slot.
TEST(StateFileName, OnlyTheCanonicalNameIsAState) {
    const struct {
        const char* name;
        int slot;  // -1: not a state's name
    } cases[] = {
        {"state_8001A2B4_slot11.pst", 11}, {"state_8001A2B4_slot00.pst", 0}, {"state_00000000_slot05.pst", 5},
        {"state_8001a2b4_slot01.pst", -1}, {"state_8001A2B4_slot12.pst", -1}, {"state_8001A2B4_disc2_slot01.pst", -1},
        {"state_8001A2B4_slot-1.pst", -1}, {"state_8001A2B4_slot1.pst", -1},  {"state_8001A2G4_slot01.pst", -1},
        {"state_8001A2B4_slot01.PST", -1}, {"State_8001A2B4_slot01.pst", -1}, {"state_8001A2B4_slot 1.pst", -1},
        {"", -1},
    };
    for (const auto& c : cases) {
        const auto slot = parse_state_file_name(c.name);
        if (c.slot < 0) {
            EXPECT_FALSE(slot) << c.name;
        } else {
            // An empty result has to end the test here, because the next line dereferences it.
            ASSERT_TRUE(slot) << c.name;
            EXPECT_EQ(*slot, uint32_t(c.slot)) << c.name;
        }
    }
    EXPECT_EQ(state_slot_file_name(0x8001A2B4u, 3), "state_8001A2B4_slot03.pst");
}

// Each file put here breaks at most one rule of name, size, version or place, so an unexpected
// entry points at the rule that failed. Slot numbers differ between most of them to make that
// entry easy to find.
TEST(StateFiles, ListsOnlyGoodStatesInTheSearchedFolders) {
    vt_test::TempDir temp;
    const fs::path saves = temp.path();
    put(saves / "state_8001A2B4_slot11.pst", header(9));
    put(saves / "state_8001a2b4_slot01.pst", header(9));
    put(saves / "state_8001A2B4_slot12.pst", header(9));
    put(saves / "state_8001A2B4_disc2_slot01.pst", header(9));
    put(saves / "openbios" / "state_8001A2B4_slot01.pst", header(9, 0x1u, 0x2u, 35));  // 35 bytes
    // Versions 6 and 11 lie just outside the accepted range; 7, 8, 9 and 10 each appear in a file
    // that must be listed.
    put(saves / "openbios" / "state_8001A2B4_slot02.pst", header(6));
    put(saves / "openbios" / "state_8001A2B4_slot03.pst", header(11));
    put(saves / "openbios" / "state_8001A2B4_slot04.pst", header(7, 0x1u, 0x2u, 200));
    put(saves / "openbios" / "French" / "state_8001A2B4_slot05.pst", header(10));
    // One level too deep: a language folder inside a BIOS folder is searched, but not the folders
    // within it. The same goes for mystates/deeper below.
    put(saves / "openbios" / "French" / "extra" / "state_8001A2B4_slot06.pst", header(9));
    put(saves / "scph1001" / "state_8001A2B4_slot07.pst", header(8, 0x6u, 0x7u));
    put(saves / "mystates" / "state_8001A2B4_slot08.pst", header(9));
    put(saves / "mystates" / "deeper" / "state_8001A2B4_slot09.pst", header(9));
    // Archived copies have valid names and headers, so the folder itself must be left out or they
    // would be offered again as current states.
    put(saves / "old-states" / "state_8001A2B4_slot10.pst", header(9));
    // A directory with a perfectly good state name must be passed over, not opened as a file.
    fs::create_directories(saves / "state_8001A2B4_slot09.pst");
    put(saves / "state_8001A2B4_slot10.txt", header(9));

    // The tag is the name of a language or other folder, and is empty for states directly in the
    // searched folder or in a BIOS folder such as openbios or scph1001.
    const std::vector<std::string> want = {
        "mystates/state_8001A2B4_slot08.pst [mystates]",
        "openbios/French/state_8001A2B4_slot05.pst [French]",
        "openbios/state_8001A2B4_slot04.pst []",
        "scph1001/state_8001A2B4_slot07.pst []",
        "state_8001A2B4_slot11.pst []",
    };
    EXPECT_EQ(listed(saves), want);
    EXPECT_TRUE(list_save_states(saves / "missing").empty());

    // The same folder as S: its language folder is one of the other folders there.
    EXPECT_EQ(listed(saves / "openbios"), (std::vector<std::string>{"French/state_8001A2B4_slot05.pst [French]",
                                                                     "state_8001A2B4_slot04.pst []"}));

    // The hash and fingerprint were given as 6 and 7 for this file, unlike the defaults, so mixing
    // up the two fields would show.
    const auto states = list_save_states(saves / "scph1001");
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].slot, 7u);
    EXPECT_EQ(states[0].entry_word, 0x8001A2B4u);
    EXPECT_EQ(states[0].codegen_hash, 0x6u);
    EXPECT_EQ(states[0].abi_tag, 35u);
    EXPECT_EQ(states[0].codegen_version, 18u);
    EXPECT_EQ(states[0].fingerprint, 0x7u);
}

// A state counts as earlier when its hash, ABI tag or codegen version differs from this build.
// With all three equal, it still counts if its folder tag has an entry in the map and the
// fingerprint there differs.
TEST(StateFiles, EarlierVersionsAreOtherIdentitiesOrOtherLearntLayouts) {
    vt_test::TempDir temp;
    const fs::path saves = temp.path();
    const BuildIdentity own = current_build_identity();
    auto state = [&](uint32_t fingerprint) { return header(9, own.codegen_hash, fingerprint); };
    // The bytes come in by value, so one header word is changed in a copy.
    auto with = [](std::vector<uint8_t> bytes, size_t offset, uint32_t value) {
        put_u32_le(bytes, offset, value);
        return bytes;
    };
    put(saves / "state_8001A2B4_slot00.pst", state(0x10u));                      // own, no learnt layout
    // Flipping one bit gives a hash that differs from the build's own, whatever that is.
    put(saves / "state_8001A2B4_slot01.pst", header(9, own.codegen_hash ^ 1u));  // other code
    put(saves / "state_8001A2B4_slot02.pst", with(state(0x10u), 20, 34));        // other ABI
    put(saves / "state_8001A2B4_slot03.pst", with(state(0x10u), 24, 17));        // other codegen
    put(saves / "French" / "state_8001A2B4_slot04.pst", state(0x20u));           // learnt, same
    put(saves / "German" / "state_8001A2B4_slot05.pst", state(0x20u));           // learnt, other

    std::vector<uint32_t> slots;
    // Slots 4 and 5 hold the same fingerprint 0x20. French expects 0x20 and drops out, German
    // expects 0x21 and is reported; slot 0 has no tag, so its fingerprint is not compared.
    for (const auto& s : states_from_earlier_version(saves, {{"French", 0x20u}, {"German", 0x21u}}))
        slots.push_back(s.slot);
    std::sort(slots.begin(), slots.end());
    EXPECT_EQ(slots, (std::vector<uint32_t>{1, 2, 3, 5}));
}

// The hash is printed as eight lower-case hex digits with leading zeros, the other two words in
// decimal. Folder names in old-states begin with this form.
TEST(StateFiles, IdentityIsTheGameWritersAndReadsAsText) {
    const BuildIdentity own = current_build_identity();
    EXPECT_EQ(own.abi_tag, 35u);
    EXPECT_EQ(own.codegen_version, 18u);
    EXPECT_EQ(identity_text({0x0A0B0C0Du, 35, 18}), "0a0b0c0d-35-18");
}

TEST(StateFiles, RestampChangesTheIdentityWordsOnly) {
    const auto blob = header(9);
    const BuildIdentity to{0xC0FFEE01u, 36, 19};
    const auto restamped = restamp_state(blob, to, std::nullopt);
    ASSERT_EQ(restamped.size(), blob.size());
    // Bytes 16 to 27 are the three identity words. Without a fingerprint argument the four bytes
    // at 32 must stay as they were, like the rest.
    for (size_t i = 0; i < blob.size(); ++i) {
        if (i < 16 || i >= 28) {
            EXPECT_EQ(restamped[i], blob[i]) << i;
        }
    }
    EXPECT_EQ(std::vector<uint8_t>(restamped.begin() + 16, restamped.begin() + 28),
              (std::vector<uint8_t>{0x01, 0xEE, 0xFF, 0xC0, 36, 0, 0, 0, 19, 0, 0, 0}));

    const auto with_fingerprint = restamp_state(blob, to, 0x55667788u);
    EXPECT_EQ(std::vector<uint8_t>(with_fingerprint.begin() + 32, with_fingerprint.end()),
              (std::vector<uint8_t>{0x88, 0x77, 0x66, 0x55}));

    // Too short, too old, too new and empty input each give an empty result, so callers can tell a
    // refusal by its size.
    const std::vector<uint8_t> not_states[] = {header(9, 1, 2, 35), header(6), header(11), {}};
    for (const auto& bad : not_states) EXPECT_TRUE(restamp_state(bad, to, 0x1u).empty());
}

// Kept copies carry this hash in their file names, so its value and its 16 lower-case digits must
// stay stable between builds.
TEST(StateFiles, TextHashIsFnv1a64) {
    const struct {
        std::string text;
        const char* hash;
    } cases[] = {{"", "cbf29ce484222325"}, {"a", "af63dc4c8601ec8c"}, {"foobar", "85944171f73967e8"}};
    for (const auto& c : cases)
        EXPECT_EQ(fnv1a64_hex(std::vector<uint8_t>(c.text.begin(), c.text.end())), c.hash) << c.text;
}

// A missing file gives no value, an empty file gives an empty vector. Writing replaces the old
// content but does not create the parent folder, and a directory cannot be read as a file.
TEST(StateFiles, WholeFileReadAndWrite) {
    vt_test::TempDir temp;
    const fs::path file = fs::path(temp.path()) / "bytes";
    EXPECT_FALSE(read_file_bytes(file));
    ASSERT_TRUE(write_file_bytes(file, std::vector<uint8_t>{}));
    EXPECT_EQ(read_file_bytes(file), std::vector<uint8_t>{});
    ASSERT_TRUE(write_file_bytes(file, std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(read_file_bytes(file), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_FALSE(write_file_bytes(fs::path(temp.path()) / "missing" / "bytes", std::vector<uint8_t>{1}));
    EXPECT_FALSE(read_file_bytes(temp.path()));
}

TEST(StateFiles, KeptCopiesLieUnderTheStatesIdentity) {
    vt_test::TempDir temp;
    const fs::path saves = temp.path();
    const fs::path path = saves / "openbios" / "French" / "state_8001A2B4_slot03.pst";
    StateCandidate candidate;
    // 64 bytes leave room behind the 36 header bytes, so the edits at 40 and 41 change the
    // contents but not the identity that names the folder.
    candidate.contents = header(9, 0x0000BEEFu, 0x00C0FFEEu, 64);
    put(path, candidate.contents);
    candidate.state = *read_state_header(path);

    const fs::path folder = saves / "old-states" / "0000beef-35-18-00c0ffee" / "openbios" / "French";
    auto names = [&] {
        std::vector<std::string> all;
        for (const auto& entry : fs::directory_iterator(folder)) all.push_back(entry.path().filename().string());
        std::sort(all.begin(), all.end());
        return all;
    };
    ASSERT_TRUE(keep_in_old_states(saves, candidate));
    // Keeping the same bytes twice succeeds and adds no second file.
    ASSERT_TRUE(keep_in_old_states(saves, candidate));
    EXPECT_EQ(names(), std::vector<std::string>{"state_8001A2B4_slot03.pst"});
    EXPECT_EQ(read_file_bytes(folder / "state_8001A2B4_slot03.pst"), candidate.contents);

    // A copy is needed, since the contents are edited in place from here on.
    const auto first = candidate.contents;
    candidate.contents[40] ^= 0xFF;
    ASSERT_TRUE(keep_in_old_states(saves, candidate));
    ASSERT_TRUE(keep_in_old_states(saves, candidate));
    // The plain name is taken by other bytes, so the content hash is added to it. This name sorts
    // first because '-' comes before '.'.
    const std::string second = "state_8001A2B4_slot03-" + fnv1a64_hex(candidate.contents) + ".pst";
    EXPECT_EQ(names(), (std::vector<std::string>{second, "state_8001A2B4_slot03.pst"}));
    EXPECT_EQ(read_file_bytes(folder / second), candidate.contents);
    EXPECT_EQ(read_file_bytes(folder / "state_8001A2B4_slot03.pst"), first);

    // Both places taken by other bytes: nothing is overwritten.
    candidate.contents[41] ^= 0xFF;
    const std::string third = "state_8001A2B4_slot03-" + fnv1a64_hex(candidate.contents) + ".pst";
    // The hashed name is occupied beforehand with bytes that do not match it, which leaves no free
    // place for the copy.
    ASSERT_TRUE(write_file_bytes(folder / third, first));
    EXPECT_FALSE(keep_in_old_states(saves, candidate));
    EXPECT_EQ(read_file_bytes(folder / third), first);
}

TEST(StateFiles, KeepFailsWhereItsFolderCannotBeMade) {
    vt_test::TempDir temp;
    const fs::path saves = temp.path();
    StateCandidate candidate;
    candidate.contents = header(9, 0x1u, 0x2u);
    put(saves / "state_8001A2B4_slot01.pst", candidate.contents);
    candidate.state = *read_state_header(saves / "state_8001A2B4_slot01.pst");
    put(saves / "old-states", {1});  // a file where the folder belongs
    // The failure must come back as false; an exception from creating the folder would fail the
    // test.
    EXPECT_FALSE(keep_in_old_states(saves, candidate));
}

}  // namespace
