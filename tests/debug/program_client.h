// The real program on the demo discs, asked through vt_debug the way a new user would:
// the port it prints, the client's answers and the run report it leaves.
#pragma once
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "program_run.h"

namespace debug_test {

std::string guest_file(const char* name);

struct Answer {
    int exit_code = -1;
    std::string out, err;
};

// vt_debug with the arguments (and the text on its standard input), run in the sandbox;
// port 0 gives no --port.
Answer debug_client(const startup_test::Sandbox& box, int port, std::vector<std::string> args,
                    const std::string& input = "");
// The answer parsed (discarded when it is not JSON).
nlohmann::json answer_json(const Answer& a);
// debug_client's answer parsed; an answer that is not JSON fails the test.
nlohmann::json ask_json(const startup_test::Sandbox& box, int port, const std::vector<std::string>& args);
// The port the program says it listens on (0 when it never said so within 30 s).
int listening_port(const startup_test::Sandbox& box, const char* tag);
nlohmann::json report(const startup_test::Sandbox& box);
// demo-live headless with the debug server on the port given: it runs until its release
// word at 0x80000FA0 is written.
std::vector<std::string> live_run(const char* port = "0");
// Waits until the demo has drawn `frames` frames (its release word area is set up first).
void wait_for_drawn_frame(const startup_test::Sandbox& box, int port, uint32_t frames = 1);
// live_run() started (tag "run") and waited for until it drew a frame: its pid, and its
// port in *port (0 when it never listened).
int start_live(const startup_test::Sandbox& box, int* port);

}  // namespace debug_test
