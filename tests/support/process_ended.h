// Whether a process has ended, waiting up to two seconds: gone, or a zombie nobody has
// reaped yet (in a container the first process may never reap what it inherits).
#pragma once
#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace vt_test {

inline bool process_ended(int pid) {
    for (int i = 0; i < 400; ++i) {
        if (::kill(pid, 0) != 0) return true;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const std::size_t close = text.rfind(')');
        if (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z') return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

}  // namespace vt_test
