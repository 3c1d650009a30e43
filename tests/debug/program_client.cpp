/*
 * Runs the debug client as a child process, one process per request, and turns what it prints into
 * JSON for the tests. Requests go through debug_client, which leaves its output in files under the
 * sandbox root. A run is started first, its port is then read from its captured output, and guest
 * memory is polled through that port until the demo has drawn.
 */
#include "program_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

#include "files.h"
#include "platform/spawn.h"
#include "sanitizer_env.h"

namespace debug_test {

std::string guest_file(const char* name) { return std::string(VT_GUEST_DIR) + "/" + name; }

// The output, error and input files have fixed names in the sandbox root, so two calls on one box
// must not overlap.
Answer debug_client(const startup_test::Sandbox& box, int port, std::vector<std::string> args,
                    const std::string& input) {
    if (port) args.insert(args.begin(), {"--port", std::to_string(port)});
    // Inserted last so that it lands in front as argv[0], before --port. The pointers taken below
    // point into these strings, so args must not change after this.
    args.insert(args.begin(), VT_DEBUG_CLIENT);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The client gets just these variables; box.env is not passed to it.
    std::vector<std::string> env_text = vt_test::sanitizer_options();
    std::vector<char*> envp;
    for (std::string& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string out = box.root() + "/client.out", err = box.root() + "/client.err";
    const std::string in = input.empty() ? std::string() : box.write("client.in", input);
    platform_spawn_request request{VT_DEBUG_CLIENT, argv.data(),      envp.data(),
                                   out.c_str(),     err.c_str(),      box.root().c_str(),
                                   in.empty() ? nullptr : in.c_str()};
    int pid = -1, sig = 0;
    Answer a;
    EXPECT_EQ(platform_spawn(&request, &pid), 0);
    EXPECT_EQ(platform_spawn_wait(pid, &a.exit_code, &sig), 0);
    a.out = vt_test::read_file(out);
    a.err = vt_test::read_file(err);
    return a;
}

// The false turns parse exceptions off, so bad text comes back as a discarded value.
nlohmann::json answer_json(const Answer& a) { return nlohmann::json::parse(a.out, nullptr, false); }

nlohmann::json ask_json(const startup_test::Sandbox& box, int port, const std::vector<std::string>& args) {
    const Answer a = debug_client(box, port, args);
    nlohmann::json j = answer_json(a);
    EXPECT_FALSE(j.is_discarded()) << args[0] << ": " << a.out;
    return j;
}

int listening_port(const startup_test::Sandbox& box, const char* tag) {
    // The pattern ends in the newline so that a half-written line cannot match with its port cut
    // short.
    static const std::regex line("morvelant: debug server listening on 127\\.0\\.0\\.1:([0-9]+)\n");
    for (int i = 0; i < 3000; ++i) {
        std::smatch m;
        const std::string out = vt_test::read_file(box.root() + "/" + tag + ".out");
        if (std::regex_search(out, m, line)) return std::stoi(m[1]);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

nlohmann::json report(const startup_test::Sandbox& box) {
    return nlohmann::json::parse(vt_test::read_file(box.user_dir() + "/psx_last_run_report.json"), nullptr, false);
}

std::vector<std::string> live_run(const char* port) {
    return {"--headless", "--bios", guest_file("bootrom.rom"), "--disc", guest_file("demo-live.cue"), "--debug-port",
            port};
}

int start_live(const startup_test::Sandbox& box, int* port) {
    const int pid = box.start(live_run(), "run");
    *port = listening_port(box, "run");
    if (*port > 0) wait_for_drawn_frame(box, *port);
    return pid;
}

void wait_for_drawn_frame(const startup_test::Sandbox& box, int port, uint32_t frames) {
    for (int i = 0; i < 500; ++i) {
        const std::string hex = answer_json(debug_client(box, port, {"read_ram", "addr=0x80000F80", "len=8"})).value("hex", "");
        // "DEMO", then the count of frames drawn (little-endian).
        uint32_t drawn = 0;
        // Bytes 4 to 7 start at hex digit 8, lowest first: "03010000" gives 0x03 + 0x01 * 256 =
        // 259. The size test keeps substr and stoul off a short or missing answer.
        for (int b = 0; hex.size() == 16 && b < 4; ++b) drawn |= uint32_t(std::stoul(hex.substr(8 + 2 * b, 2), nullptr, 16)) << (8 * b);
        if (hex.rfind("44454d4f", 0) == 0 && drawn >= frames) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "the demo drew fewer than " << frames << " frames";
}

}  // namespace debug_test
