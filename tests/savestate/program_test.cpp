// The real program with PSX_LOAD_SLOT on the demo disc: a missing slot fails with
// its lines and the run goes on; a slot saved in-process is loaded and the run ends with
// the result words of the run that was never interrupted.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <regex>

#include "../guest/demo/demo.h"
#include "core/bus/mem.h"
#include "files.h"
#include "program_run.h"
#include "trip.h"

using namespace state_test;
using startup_test::ProgramResult;
using startup_test::Sandbox;

namespace {

uint32_t demo_entry() {
    const std::string toml = vt_test::read_file(guest_file("demo.toml"));
    std::smatch m;
    EXPECT_TRUE(std::regex_search(toml, m, std::regex("entry_pc = \"(0x[0-9A-Fa-f]+)\"")));
    return uint32_t(std::stoul(m[1], nullptr, 16));
}

ProgramResult run_demo(const Sandbox& box) {
    return box.run({"--headless", "--bios", startup_test::boot_rom(), "--game", guest_file("demo.toml"), "--disc",
                    guest_file("demo.cue")});
}

// The demo's result words in the scratchpad, as the run report shows them.
std::vector<uint32_t> result_words(const Sandbox& box) {
    const nlohmann::json report = nlohmann::json::parse(vt_test::read_file(box.user_dir() + "/psx_last_run_report.json"));
    const std::string hex = report.at("ram_peeks").at("scratchpad").at("hex");
    std::vector<uint32_t> words;
    for (uint32_t off = 0; off < DEMO_RESULT_WORDS * 4; off += 4) {
        const size_t at = 2 * (DEMO_SCRATCH + off - 0x1F800000u);
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(std::stoul(hex.substr(at + 2 * i, 2), nullptr, 16)) << (8 * i);
        words.push_back(v);
    }
    return words;
}

std::string slot3_path(const Sandbox& box) {
    char name[32];
    std::snprintf(name, sizeof name, "state_%08X_slot03.pst", demo_entry());
    return box.user_dir() + "/scph1001/" + name;
}

TEST(LoadSlotAtStart, AMissingSlotFailsAndTheRunGoesOn) {
    Sandbox box;
    box.env["PSX_LOAD_SLOT"] = "3";
    const ProgramResult r = run_demo(box);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("morvelant: PSX_LOAD_SLOT=3 staged\n"), std::string::npos) << r.out;
    const std::string path = slot3_path(box);
    EXPECT_NE(r.err.find("boot_state: reject: missing, unreadable or too big " + path + "\nsavestate: LOAD FAILED slot 3 " +
                         path + "\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(result_words(box)[DEMO_DONE_OFF / 4], 1u);
}

TEST(LoadSlotAtStart, ASlotSavedInProcessResumesToTheSameEnd) {
    Sandbox plain;
    ASSERT_EQ(run_demo(plain).exit_code, 0);
    const std::vector<uint32_t> uninterrupted = result_words(plain);
    ASSERT_EQ(uninterrupted[DEMO_DONE_OFF / 4], 1u);

    Sandbox box;
    cpu_state cpu{};
    TripPlan plan;
    plan.when = [] { return demo_word(DEMO_MAGIC_OFF) == DEMO_MAGIC && demo_word(DEMO_FRAMES_OFF) >= 1; };
    plan.frames = 1;
    plan.disc = "demo.cue";
    plan.folder = box.user_dir();
    plan.tag = "scph1001";
    plan.slot = 3;
    plan.program_pads = true;  // the loading run is the program
    plan.bios = 0;  // the boot ROM's own checksum, set below
    plan.entry = demo_entry();
    reset_machine(cpu);
    plan.bios = mem_bios_checksum();
    run_saving(plan, cpu);
    ASSERT_TRUE(std::filesystem::exists(slot3_path(box)));

    box.env["PSX_LOAD_SLOT"] = "3";
    box.env["PSX_POST_LOAD_PROBE"] = "1";
    const ProgramResult r = run_demo(box);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(std::regex_search(r.out, std::regex("savestate: LOADED slot 3 -> resuming pc=0x[0-9A-F]{8} ")))
        << r.out << r.err;
    // The host's after-load work ran: it arms the probe.
    EXPECT_NE(r.err.find("savestate: post_load_probe armed (300 vblanks;"), std::string::npos) << r.err;
    EXPECT_EQ(result_words(box), uninterrupted);
}

}  // namespace
