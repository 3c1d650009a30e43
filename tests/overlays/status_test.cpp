// The loader's debug status as a client reads it: the first candidate's state, the
// CRC checks and fast accepts, the page links, and the scheduler's interrupt checks.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "core/bus/mem.h"
#include "core/time/irq_delivery.h"
#include "debug/server/debug_commands.h"
#include "debug/server/debug_internal.h"
#include "overlay_machine.h"

namespace {

using namespace overlay_test;
using json = nlohmann::json;

// Loads a shard from a cache through the overlay loader and compares the JSON written by the
// status command with CRCs worked out here from the code words. Counters are read before and after
// a step, so the tests check differences and not totals. The first test takes one candidate
// through load, fast accept, overwrite, refusal and restoration, each step starting from the state
// the last one left.
std::string hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

class LoaderStatus : public OverlayMachine {
protected:
    LoaderStatus() : OverlayMachine(code_ab()) {}
    // The command runs between the begin and end of a reply, and the text is then taken by its
    // stated length, so no terminator is relied on.
    json status() {
        debug_detail::reply_begin();
        cmd_overlay_loader_status(1, "");
        debug_detail::reply_end();
        const debug_detail::ReplyBuffer& r = debug_detail::reply_buffer();
        return json::parse(std::string(r.text, r.length));
    }
};

TEST_F(LoaderStatus, TheFirstCandidateAndItsChecksAsTheStatusShowsThem) {
    cache_.put("gcc", "good", "80100000_00000001.so", records_ab());
    start();
    json s = status();
    EXPECT_EQ(s["r0_valid"], 0) << "no candidate yet: " << s.dump();
    EXPECT_EQ(s["r0_fn_lo"], "0x00000000");
    EXPECT_EQ(s["range_links"], 0);
    EXPECT_FALSE(s.contains("checked")) << "no region looked in yet";

    ASSERT_EQ(request(kFuncA), 1) << overlay_last_message();
    s = status();
    EXPECT_EQ(s["r0_valid"], 1) << s.dump();
    EXPECT_EQ(s["r0_fn_lo"], "0x80101000");
    // The end is exclusive: three words of 4 bytes give 0x80101000 + 0xC.
    EXPECT_EQ(s["r0_fn_hi"], "0x8010100C");
    EXPECT_EQ(s["r0_crc_live"], hex(crc_of(kCodeA)));
    EXPECT_EQ(s["r0_writes_since_invalid"], 0);
    EXPECT_EQ(s["range_links"], 2) << "A and B, each on one page";
    EXPECT_EQ(s["checked"], json::parse(R"(["0x00100000"])")) << "the region the load looked in";
    const uint64_t fast = s["gen_fastpath"];
    ASSERT_EQ(request(kFuncA), 1);
    EXPECT_EQ(status()["gen_fastpath"], fast + 1) << "unchanged: accepted without a CRC";

    const uint32_t attempts = s["reval_attempts"], misses = s["reval_crc_miss"];
    mem_host_write32(kFuncA, 0x00851023u);  // subu: not the compiled code
    // The same change is made to a copy of the words, so the expected CRC does not come from the
    // loader.
    std::vector<uint32_t> changed = kCodeA;
    changed[0] = 0x00851023u;
    s = status();
    // A write shows at once in the count and the live CRC, but the candidate stays valid until the
    // next request checks it and refuses.
    EXPECT_EQ(s["r0_writes_since_invalid"], 1) << "written, not checked yet";
    EXPECT_EQ(s["r0_crc_live"], hex(crc_of(changed)));
    EXPECT_EQ(s["r0_valid"], 1);
    EXPECT_EQ(request(kFuncA), 0);
    s = status();
    EXPECT_EQ(s["r0_valid"], 0);
    EXPECT_EQ(s["r0_writes_since_invalid"], 0);
    EXPECT_EQ(s["reval_attempts"], attempts + 1);
    EXPECT_EQ(s["reval_crc_miss"], misses + 1);
    EXPECT_EQ(s["last_reval_crc"], hex(crc_of(changed)));

    mem_host_write32(kFuncA, kCodeA[0]);
    EXPECT_EQ(request(kFuncA), 1);
    s = status();
    EXPECT_EQ(s["r0_valid"], 1);
    // A check that matches counts as an attempt but not as a miss, so only the first counter
    // moves.
    EXPECT_EQ(s["reval_attempts"], attempts + 2);
    EXPECT_EQ(s["reval_crc_miss"], misses + 1) << "the same bytes again match";
}

// The interrupt checks' keys are the scheduler's counts of its answers.
TEST_F(LoaderStatus, TheInterruptCheckKeysCountTheSchedulersAnswers) {
    const json before = status();
    // Looking up a missing key in a const json is undefined, so the keys are asserted before they
    // are read.
    for (const char* key : {"irq_need_defer", "irq_need_delivery", "irq_skip_none", "irq_skip_sr",
                            "irq_skip_cooldown", "irq_skip_nested"})
        ASSERT_TRUE(before.contains(key)) << key;
    irq_would_deliver();  // nothing pending
    const json after = status();
    EXPECT_EQ(after["irq_skip_none"], before["irq_skip_none"].get<uint64_t>() + 1);
    EXPECT_EQ(after["irq_need_delivery"], before["irq_need_delivery"]);
}

}  // namespace
