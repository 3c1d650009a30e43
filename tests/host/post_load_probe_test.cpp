// The post-load probe: on only for a PSX_POST_LOAD_PROBE beginning with "1"; with GPU
// words every vblank it prints steps 1-32, then every 15th, then DONE at 300; a vblank
// without words is a stall that ends with its STALL_END line.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "child_process.h"
#include "core/cpu/cpu_state.h"
#include "core/report/report_sources.h"
#include "host/session/load_receipt.h"

namespace {

// Runs the probe in a child process for 310 steps and checks what it writes to stderr. The word
// counter, the stall switch and the step number are globals because the probe asks for its count
// through a plain function pointer. run_probe changes them only inside the child, so a second run
// starts again from zero words.
uint64_t words = 0;
bool stall_at_40 = false;
int step_no = 0;
uint64_t next_words() {
    // Step 40 sees no new words when the test asks for a stall.
    return stall_at_40 && step_no == 40 ? words : (words += 3);
}
const post_load_probe_source kSource = {next_words};

cpu_state machine{};
cpu_state* the_machine() { return &machine; }

std::string run_probe(const char* value, bool stall) {
    return vt_test::run_in_child([&] {
               setenv("PSX_POST_LOAD_PROBE", value, 1);
               stall_at_40 = stall;
               post_load_probe_set_source(&kSource);
               machine.pc = 0x80012340;
               machine.r[31] = 0x80010008;
               machine.cop0[COP0_SR] = 0x401;
               report_source.cpu = the_machine;
               post_load_probe_arm();
               // The loop counts in the global step_no, since next_words reads it to know when
               // step 40 has come.
               for (step_no = 1; step_no <= 310; ++step_no) post_load_probe_step(false, true);
           })
        .err;
}

std::string step_numbers(const std::string& err) {
    std::string out;
    const std::regex line("post_load_probe #([0-9]+): ");
    for (auto it = std::sregex_iterator(err.begin(), err.end(), line); it != std::sregex_iterator(); ++it)
        out += (*it)[1].str() + ",";
    return out;
}

TEST(PostLoadProbe, StepsPrintedAndDone) {
    std::string want;
    for (int n = 1; n <= 32; ++n) want += std::to_string(n) + ",";
    // 45 is the first multiple of 15 after 32, so steps 33 to 44 print nothing.
    for (int n = 45; n <= 300; n += 15) want += std::to_string(n) + ",";
    const std::string err = run_probe("1yes", false);
    // rfind with position 0 is a prefix test: the armed line must come first.
    EXPECT_EQ(err.rfind("savestate: post_load_probe armed (300 vblanks; PSX_POST_LOAD_PROBE=1; live_pc/ci/adv diag on)\n", 0), 0u);
    EXPECT_EQ(step_numbers(err), want);
    EXPECT_NE(err.find(" turbo=0 reached=1 "), std::string::npos);
    EXPECT_NE(err.find(" gp0=3 "), std::string::npos);
    EXPECT_NE(err.find("post_load_probe #1: live=0x80012340 ra=0x80010008 "), std::string::npos) << err.substr(0, 300);
    // 0x401 has bits 0 and 10 set, reported as iec=1 and im2=1.
    EXPECT_NE(err.find(" sr=0x00000401 iec=1 im2=1 "), std::string::npos);
    // Each step adds 3 words, so 300 steps give 900; steps 301 to 310 must neither add to it nor
    // print after it.
    const std::string done = "post_load_probe DONE: n=300 swap_tot=0 skip_tot=0 dirty_tot=0 gp0_tot=900\n";
    EXPECT_EQ(err.substr(err.size() - done.size()), done);
}

TEST(PostLoadProbe, AStallAndItsEnd) {
    const std::string err = run_probe("1", true);
    // 40 is not a multiple of 15, so only the stall can put it between 32 and 45.
    EXPECT_NE(step_numbers(err).find("32,40,45,"), std::string::npos) << step_numbers(err);
    EXPECT_NE(err.find("post_load_probe STALL_END at #41 after 1 vblanks (irq_pc=0x00000000"), std::string::npos);
    EXPECT_NE(err.find("post_load_probe stall_pcs (end): 0x00000000\u00d72\n"), std::string::npos)
        << err.substr(0, 200);
}

TEST(PostLoadProbe, OffUnlessTheValueBeginsWithOne) {
    for (const char* v : {"0", "", " 1", "yes"}) EXPECT_EQ(run_probe(v, false), "") << v;
}

}  // namespace
