// A child process holding an HD store lock file (as another launcher or the game would)
// until the test ends it. For the tests that link the store's library.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "launcher/shared/hd_files.h"

namespace vt_test {

class HdLockHolder {
public:
    HdLockHolder(const std::filesystem::path& path, vantorque::movies::HdLockMode mode) {
        int ready[2], stop[2];
        if (pipe(ready) != 0 || pipe(stop) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(stop[1]);
            const vantorque::movies::HdFileLock lock = vantorque::movies::lock_hd_file(path, mode);
            const char answer = lock.locked ? '1' : '0';
            if (write(ready[1], &answer, 1) != 1) _exit(2);
            char ignored;
            while (read(stop[0], &ignored, 1) > 0) {
            }
            _exit(0);
        }
        close(ready[1]);
        close(stop[0]);
        stop_ = stop[1];
        char answer = 0;
        taken_ = read(ready[0], &answer, 1) == 1 && answer == '1';
        close(ready[0]);
    }
    ~HdLockHolder() {
        if (stop_ >= 0) close(stop_);
        int status = 0;
        if (pid_ > 0) waitpid(pid_, &status, 0);
    }
    HdLockHolder(const HdLockHolder&) = delete;
    HdLockHolder& operator=(const HdLockHolder&) = delete;
    bool taken() const { return taken_; }

private:
    pid_t pid_ = -1;
    int stop_ = -1;
    bool taken_ = false;
};

}  // namespace vt_test
