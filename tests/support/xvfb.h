// An X server of the test's own on a free display number, with its own cookie, stopped
// when the object goes.
#pragma once
#include <string>
#include <vector>

namespace vt_test {

class Xvfb {
public:
    explicit Xvfb(const std::string& folder);
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    bool up() const { return pid_ > 0; }
    const std::string& display() const { return display_; }
    const std::string& auth() const { return auth_; }

private:
    static int start(const std::vector<std::string>& args, const std::string& log);
    static int run(const std::vector<std::string>& args, const std::string& folder);
    static void stop(int pid);
    std::string display_, auth_;
    int pid_ = -1;
};

}  // namespace vt_test
