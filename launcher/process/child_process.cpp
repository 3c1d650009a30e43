/*
 * Starts a program and keeps hold of it until the ChildProcess is destroyed or assigned over. The
 * object owns the process id, and -1 or any other id not above zero means it owns nothing. A tied
 * child is killed together with its group when the object lets go, while an untied one may run on.
 * Waiting, polling and terminating share one stored exit code, set once the child is found to have
 * ended.
 */
#include "launcher/process/child_process.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "launcher/shared/data_folder.h"
#include "platform/child_process.h"
#include "platform/spawn.h"

namespace vantorque::launcher {

namespace {

constexpr int kTerminateWaitMs = 10000;

std::string failure_text(const ProcessSpec& spec, int step) {
    switch (step) {
        case PLATFORM_START_OPEN:
            return "cannot open " + (spec.output_file.empty() ? std::string("/dev/null") : path_utf8(spec.output_file));
        case PLATFORM_START_TIE: return "cannot hold " + path_utf8(spec.program) + " to the launcher's life";
        default: return "cannot start " + path_utf8(spec.program);
    }
}

}  // namespace

ChildProcess start_child_process(const ProcessSpec& spec) {
    std::vector<std::string> words = {spec.program.string()};
    words.insert(words.end(), spec.arguments.begin(), spec.arguments.end());
    std::vector<std::string> block = environment_block(spec.environment);
    std::vector<char*> argv = platform_argv(words), envp = platform_argv(block);
    // Kept as named strings because the request holds bare pointers into them, which must last
    // until the spawn call returns.
    const std::string program = spec.program.string(), folder = spec.working_folder.string(),
                      output = spec.output_file.string();

    platform_start_request request{};
    request.program = program.c_str();
    request.argv = argv.data();
    request.envp = envp.data();
    request.working_dir = folder.empty() ? nullptr : folder.c_str();
    request.output_path = output.empty() ? nullptr : output.c_str();
    request.header = spec.text_written_first.data();
    request.header_size = spec.text_written_first.size();
    int pid = -1, step = 0;
    const int error =
        spec.tied ? platform_spawn_tied(&request, &pid, &step) : platform_spawn_untied(&request, &pid, &step);
    // The step serves only to word the message; the error code itself travels in the exception.
    if (error) throw std::system_error(error, std::system_category(), failure_text(spec, step));
    return ChildProcess(pid, spec.tied);
}

// The source is left with -1, so its destructor neither kills nor reaps the child that has moved.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), tied_(other.tied_), code_(other.code_) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        // The child held so far is let go first, which kills it if it is tied.
        release();
        pid_ = std::exchange(other.pid_, -1);
        tied_ = other.tied_;
        code_ = other.code_;
    }
    return *this;
}

ChildProcess::~ChildProcess() { release(); }

// The child is reaped only here: until then its id stays its own and its group's, so a
// kill of the group cannot reach another process.
void ChildProcess::release() {
    if (pid_ <= 0) return;
    if (tied_) {
        platform_spawn_kill(pid_, 1);
        platform_spawn_reap(pid_);
    } else if (exit_code()) {
        // An untied child that has ended is reaped; one still running is given up and goes on.
        platform_spawn_reap(pid_);
    } else {
        platform_spawn_release(pid_);
    }
    pid_ = -1;
}

std::optional<uint32_t> ChildProcess::exit_code() { return wait(0); }

std::optional<uint32_t> ChildProcess::wait(unsigned milliseconds) {
    // Once the code is known, the platform is not asked again.
    if (code_ || pid_ <= 0) return code_;
    int code = 1;
    // The cap keeps the conversion to int from turning a huge wait negative.
    const int ended = platform_spawn_ended(pid_, int(std::min(milliseconds, 1u << 30)), &code);
    // A child this process cannot see any more reads as ended with 1.
    if (ended != 0) code_ = uint32_t(ended > 0 ? code : 1);
    return code_;
}

// Leaves the child unreaped with its id still held, so release() has to follow. False means it had
// not ended within the ten-second wait.
bool ChildProcess::terminate() {
    if (pid_ <= 0) return true;
    // A tied child's group may outlive its first process.
    if (tied_) platform_spawn_kill(pid_, 1);
    if (exit_code()) return true;
    if (!tied_) platform_spawn_kill(pid_, 0);
    return wait(kTerminateWaitMs).has_value();
}

}  // namespace vantorque::launcher
