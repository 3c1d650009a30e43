/*
 * Forks, points the child's output streams at two files in a temporary folder, and builds the
 * result from the wait status and those files once the child has ended.
 */
#include "child_process.h"

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

#include "files.h"
#include "temp_dir.h"

namespace vt_test {

ChildResult run_in_child(const std::function<void()>& body) {
    TempDir dir;
    const std::string out_path = dir.path() + "/out";
    const std::string err_path = dir.path() + "/err";
    // Text still buffered at the fork would be copied into the child and written twice.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen(out_path.c_str(), "w", stdout)) _exit(120);
        if (!std::freopen(err_path.c_str(), "w", stderr)) _exit(121);
        body();
        std::fflush(nullptr);
        // _exit skips the TempDir destructor, so the folder outlives the child for the parent to
        // read.
        _exit(0);
    }
    ChildResult r;
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return r;
    if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    r.out = read_file(out_path);
    r.err = read_file(err_path);
    return r;
}

}  // namespace vt_test
