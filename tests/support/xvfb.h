// An X server of the test's own on a free display number, with its own cookie, stopped
// when the object goes.
#pragma once
#include <map>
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
    // Closes every window named `title` as it shows, as a player answers a message box,
    // with the window probe at `probe`, until the server stops.
    void dismiss(const std::string& probe, const std::string& title);
    // How many such windows were closed so far.
    int dismissed(const std::string& title) const;

private:
    static int start(const std::vector<std::string>& args, const std::string& log);
    static int run(const std::vector<std::string>& args, const std::string& folder);
    static void stop(int pid);
    std::string folder_, display_, auth_;
    int pid_ = -1;
    struct Watch {
        int pid = -1;
        std::string log;
    };
    std::map<std::string, Watch> watches_;
};

}  // namespace vt_test
