// The progress payload of a loaded game: kept and given back whole, reset by no bytes, and
// refused, changing nothing, when it is not whole.
#include <gtest/gtest.h>

#include "game/achievements/client/progress_payload.h"
#include "service_fixture.h"

using namespace vantorque::achievements;

namespace {

using SessionProgress = vt_test::ServiceFixture;

// Progress is compared as whole payloads. The byte at 0x12 drives a counter, so one frame after it
// becomes 6 the payload differs from the fresh one.
TEST_F(SessionProgress, KeepsResetsAndRefuses) {
    auto session = start();
    EXPECT_TRUE(session->serialize_progress().size() > 0);
    frames(*session, 1);
    const std::vector<uint8_t> fresh = session->serialize_progress();
    ram[0x12] = 6;
    frames(*session, 1);
    const std::vector<uint8_t> counted = session->serialize_progress();
    ASSERT_FALSE(counted.empty());
    EXPECT_NE(counted, fresh);

    // Every cut of the payload is refused and leaves the progress as it was.
    for (size_t cut = 0; cut < counted.size(); ++cut) {
        // A cut of length zero must be skipped: it would reset the progress, and the later cuts
        // would be compared with a state already lost.
        std::vector<uint8_t> part(counted.begin(), counted.begin() + static_cast<std::ptrdiff_t>(cut));
        if (part.empty()) continue;  // no bytes: the reset below
        EXPECT_FALSE(session->deserialize_progress(part)) << "cut " << cut;
        // Stops at the first cut that changes anything, since each later cut relies on the
        // progress still being the counted one.
        ASSERT_EQ(session->serialize_progress(), counted) << "cut " << cut;
    }

    EXPECT_TRUE(session->deserialize_progress({}));
    // No frame runs after the reset. One would read the 6 still in memory and could count it
    // again.
    EXPECT_NE(session->serialize_progress(), counted);
    EXPECT_TRUE(session->deserialize_progress(counted));
    EXPECT_EQ(session->serialize_progress(), counted);
}

// Without a game even the empty payload is refused, though with one loaded it is accepted as a
// reset.
TEST_F(SessionProgress, NothingWithoutAGame) {
    service.answer("gameid", R"({"Success":true,"GameID":0})");
    auto session = start();
    EXPECT_EQ(session->summary(), "");
    EXPECT_TRUE(session->serialize_progress().empty());
    EXPECT_FALSE(session->deserialize_progress({}));
}

// After the four marker bytes come chunks: a four-byte name, a four-byte size with the low byte
// first, then that many bytes. The walk must reach a complete DONE chunk, and what follows it is
// not looked at.
TEST(ProgressPayload, WalksTheChunkListToDone) {
    const auto bytes = [](std::string text) { return std::vector<uint8_t>(text.begin(), text.end()); };
    // The length 8 keeps the zero bytes of the size, where a plain C string would end at the
    // first. The size is 2, for "ab", so the chunk has 10 bytes and its first 9 are a cut one.
    const std::string done = std::string("DONE\x02\0\0\0", 8) + "ab";
    struct Case {
        const char* name;
        std::vector<uint8_t> payload;
        bool whole;
    } cases[] = {
        {"done at once", bytes("RAP\n" + done), true},
        {"a chunk, then done", bytes("RAP\n" + std::string("MREF\x01\0\0\0", 8) + "x" + done), true},
        {"bytes after done", bytes("RAP\n" + done + "zz"), true},
        {"no marker", bytes("RAX\n" + done), false},
        {"no done", bytes("RAP\n" + std::string("MREF\x01\0\0\0", 8) + "x"), false},
        {"done cut", bytes("RAP\n" + done.substr(0, 9)), false},
        {"a size past the end", bytes("RAP\n" + std::string("MREF\xff\xff\xff\xff", 8) + done), false},
        {"a cut head", bytes("RAP\nMRE"), false},
        {"empty", {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(progress_payload_whole(c.payload.data(), c.payload.size()), c.whole) << c.name;
}

}  // namespace
