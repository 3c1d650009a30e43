// A fresh folder under the system's temporary folder, removed with everything in it by
// the process that made it (a forked child that exits leaves it to its parent).
#pragma once
#include <sys/types.h>

#include <string>

namespace vt_test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // Writes `bytes` to path()/name and returns the full path.
    std::string write(const std::string& name, const std::string& bytes) const;

private:
    std::string path_;
    pid_t owner_;
};

}  // namespace vt_test
