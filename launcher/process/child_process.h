// One description of a child start and the started child: the game started for the
// player, which outlives the launcher, and the hidden trial runs tied to it, which die
// with it. Both get their whole environment and one output file for both streams.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "launcher/process/environment.h"

namespace vantorque::launcher {

struct ProcessSpec {
    std::filesystem::path program;        // full path of the program file; also its argv[0]
    std::vector<std::string> arguments;   // after the program, in order
    std::filesystem::path working_folder;  // empty: the launcher's current folder
    Environment environment;               // the child's whole environment, in order
    std::filesystem::path output_file;     // standard output and error; empty: /dev/null
    std::string text_written_first;        // written into the output file before the start
    // The child must not outlive the launcher: it is killed when the thread that started
    // it ends, so a tied child is started from a thread that outlives it.
    bool tied = false;
};

// A started child. An untied child runs on after this is destroyed (its end is reaped in
// the background); destroying a tied one kills its whole process group.
class ChildProcess {
public:
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    // The exit code once the child has ended (its status, or 128 + the signal that ended
    // it); none while it runs.
    std::optional<uint32_t> exit_code();
    // Waits up to the given time for the end; none when the time ran out.
    std::optional<uint32_t> wait(unsigned milliseconds);
    // Kills a tied child's whole group, or an untied child itself, and waits up to ten
    // seconds; true when it has ended (at once for a child that already had).
    bool terminate();
    int process_id() const { return pid_; }

private:
    friend ChildProcess start_child_process(const ProcessSpec& spec);
    ChildProcess(int pid, bool tied) : pid_(pid), tied_(tied) {}
    void release();

    int pid_ = -1;
    bool tied_ = false;
    std::optional<uint32_t> code_;
};

// Starts the child, or raises std::system_error with the failed call's errno and
// "cannot open " and the output file ("/dev/null" when none), "cannot start " and the
// program, or "cannot hold " and the program and " to the launcher's life".
ChildProcess start_child_process(const ProcessSpec& spec);

}  // namespace vantorque::launcher
