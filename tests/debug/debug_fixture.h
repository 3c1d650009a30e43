// Asking the processor directly through its mailbox, as a transport would, with the
// guest's poll run in the same thread.
#pragma once
#include <nlohmann/json.hpp>

#include <string>

#include "debug/server/debug_internal.h"

namespace debug_test {

// Posts the request, runs one poll and returns the reply text ("" when nothing was
// answered, with *answered false).
std::string ask(const std::string& request, bool* answered = nullptr);
// The same through a JSON object {"cmd":cmd,"id":1,<extra>}.
std::string ask_cmd(const std::string& cmd, const std::string& extra = "");
// The reply of ask_cmd parsed; a reply that is not JSON fails the test.
nlohmann::json reply_of(const std::string& cmd, const std::string& extra = "");

}  // namespace debug_test
