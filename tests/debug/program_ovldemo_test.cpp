// Overlay capture and compile end to end in the real program: the overlay demo reads
// OVL.BIN from its disc by DMA past its own image and runs it; the store the first run
// leaves covers that code, the compile of a second run publishes a shard into the data
// folder's cache, and the code then runs natively.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "files.h"
#include "program_client.h"
#include "program_run.h"

using namespace debug_test;

namespace {

constexpr uint32_t kOvlLoad = 0x80100000u;  // tests/guest/ovldemo/ovldemo.h

std::vector<std::string> ovldemo_run(const std::string& game) {
    return {"--headless",   "--bios", guest_file("bootrom.rom"), "--disc", guest_file("ovldemo.cue"), "--game", game,
            "--debug-port", "0"};
}

uint32_t hex_word(const std::string& text) { return uint32_t(std::stoul(text, nullptr, 16)); }

bool listed(const nlohmann::json& pcs, uint32_t pc) {
    for (const nlohmann::json& p : pcs)
        if (hex_word(p.get<std::string>()) == pc) return true;
    return false;
}

uint32_t ovl_size() { return uint32_t(std::filesystem::file_size(guest_file("ovldemo_files/OVL.BIN"))); }

// A store record over all of OVL.BIN.
bool holds_ovl(const nlohmann::json& rec) {
    const uint32_t at = hex_word(rec["load_addr"].get<std::string>()), size = rec["size"];
    return at <= kOvlLoad && at + size >= kOvlLoad + ovl_size();
}

// OVL.BIN's shard published under the folder: its library with its manifest beside it.
bool ovl_shard_in(const std::string& folder) {
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder, ec)) {
        const std::filesystem::path& at = e.path();
        if (at.extension() != ".so" || at.filename().string().rfind("80100000_", 0) != 0) continue;
        if (std::filesystem::exists(std::filesystem::path(at).replace_extension(".ranges"), ec)) return true;
    }
    return false;
}

// The demo's word at `addr` (little-endian), read through the debug server.
uint32_t guest_word(const startup_test::Sandbox& box, int port, uint32_t addr) {
    char arg[32];
    std::snprintf(arg, sizeof arg, "addr=0x%08X", addr);
    const std::string hex = answer_json(debug_client(box, port, {"read_ram", arg, "len=4"})).value("hex", "");
    uint32_t v = 0;
    for (int b = 0; hex.size() == 8 && b < 4; ++b)
        v |= uint32_t(std::stoul(hex.substr(2 * b, 2), nullptr, 16)) << (8 * b);
    return v;
}

void release(const startup_test::Sandbox& box, int port) {
    EXPECT_EQ(debug_client(box, port, {"write_ram", "addr=0x80000FA0", "val=1"}).exit_code, 0);
}

// The first run's store covers OVL.BIN's pages, its entry among the entries the compile
// is seeded with. The second run compiles it and calls the shard.
void first_run(startup_test::Sandbox& box, std::string* game_out) {
    box.env["PATH"] = std::getenv("PATH");  // python3 and gcc for the toolchain beside the program
    std::string toml = vt_test::read_file(guest_file("ovldemo.toml"));
    toml = std::regex_replace(toml, std::regex("\\[recompiler\\]"), "[runtime]\noverlay_cache = true\n\n[recompiler]");
    const std::string game = box.write("ovldemo.toml", toml);
    *game_out = game;
    const std::string data = box.user_dir();

    // The first run: OVL.BIN loaded and called; the store written at the end covers it.
    int pid = box.start(ovldemo_run(game), "run");
    int port = listening_port(box, "run");
    ASSERT_GT(port, 0);
    wait_for_drawn_frame(box, port, 30);
    EXPECT_EQ(guest_word(box, port, 0x80000F8Cu), 0u) << "the boot road's failure while loading OVL.BIN";
    EXPECT_EQ(guest_word(box, port, 0x80000F90u), ovl_size());
    release(box, port);
    startup_test::ProgramResult r = box.wait(pid, "run");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    for (const std::string& line :
         {"morvelant: additive overlay capture store = " + data + "/overlay_captures.json (+ .d history)\n",
          "morvelant: overlay autocompile enabled (gcc); cache=" + data + "/cache; captures=" + data +
              "/overlay_captures.json\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    const nlohmann::json store =
        nlohmann::json::parse(vt_test::read_file(data + "/overlay_captures.json"), nullptr, false);
    ASSERT_TRUE(store.is_array()) << vt_test::read_file(data + "/overlay_captures.json");
    // The program's entries are its functions' starts: where it was taken up again (a
    // call's return, its wait loop) is no entry, or the compile cuts its functions there.
    std::set<uint32_t> starts;
    std::istringstream symbols(vt_test::read_file(guest_file("ovldemo.sym")));
    for (std::string at, kind, name; symbols >> at >> kind >> name;)
        if (kind == "T") starts.insert(uint32_t(std::stoull(at, nullptr, 16)));
    bool covered = false;
    for (const nlohmann::json& rec : store) {
        if (rec["load_addr"] == "0x80010000") {
            for (const nlohmann::json& pc : rec["dispatch_entry_pcs"])
                EXPECT_TRUE(starts.count(hex_word(pc.get<std::string>()))) << pc;
        }
        if (!holds_ovl(rec)) continue;
        covered = listed(rec["executed_pcs"], kOvlLoad) && listed(rec["dispatch_entry_pcs"], kOvlLoad);
    }
    EXPECT_TRUE(covered) << store.dump(1).substr(0, 4000);
}

TEST(DebugProgram, OverlayDemosStoreCoversOvlBin) {
    startup_test::Sandbox box;
    std::string game;
    first_run(box, &game);
}

TEST(DebugProgram, OverlayDemoIsCompiledAndRunNatively) {
    startup_test::Sandbox box;
    std::string game;
    first_run(box, &game);
    const std::string data = box.user_dir();
    int pid = -1, port = 0;
    startup_test::ProgramResult r;
    // The second run: the worker compiles the store into the cache and the shard it
    // announces is installed, so the overlay's later calls dispatch natively.
    pid = box.start(ovldemo_run(game), "run2");
    port = listening_port(box, "run2");
    ASSERT_GT(port, 0);
    wait_for_drawn_frame(box, port, 5);
    // The capture's own trigger offers a snapshot once the overlay has run a while and
    // may have started the worker already; the request starts it otherwise.
    const nlohmann::json run = ask_json(box, port, {"autocompile_run"});
    EXPECT_EQ(run["backend"], "gcc") << run.dump();
    nlohmann::json compile;
    // Until OVL.BIN's shard is in the data folder's cache, from whichever compile: the
    // trigger's snapshot, offered meanwhile, starts the next one as soon as this one ends,
    // so the worker may never be seen idle. The demo's own first page alone takes gcc some
    // 40 s on an idle core, at the compile's lowered priority a loaded machine far more.
    const std::string shards = data + "/cache/SLUS-99999/gcc/linux-x64";
    bool published = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    while (!published && std::chrono::steady_clock::now() < deadline) {
        compile = ask_json(box, port, {"autocompile_status"})["compile"];
        if (compile["fails"] != 0) break;
        published = ovl_shard_in(shards);
        if (!published) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(published) << compile.dump(1);
    EXPECT_GE(compile["runs"], 1) << compile.dump(1);
    EXPECT_EQ(compile["fails"], 0) << compile.dump(1);
    const uint32_t frames = guest_word(box, port, 0x80000F84u);
    wait_for_drawn_frame(box, port, frames + 30);
    release(box, port);
    r = box.wait(pid, "run2");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const nlohmann::json rep = report(box);
    ASSERT_TRUE(rep.is_object());
    EXPECT_GT(rep["overlay_loader"]["disp_native"].get<uint64_t>(), 0u) << rep["overlay_loader"].dump(1);
}

}  // namespace
