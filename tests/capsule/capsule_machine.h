// The long demo on our boot ROM with the capsule entries where the game layer calls them:
// per vblank the recorder's step and the replayer's, after a state load the capsule's
// entry. The game layer's values are the test's own; the process end only stops the run.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/capsule/capsule_state.h"
#include "temp_dir.h"

namespace capsule_test {

struct Layer {
    double pitch = 0;
    uint32_t stick = 0;
    bool weapon_hold = false;
    std::vector<std::string> calls;
    int status = -1;  // the end's status, -1 while the program goes on
};
Layer& layer();
// The test's game-layer values in place of the program's, and a fresh Layer.
void use_test_links();

// A run: a data folder with a settings.toml (the capsules beside it), a slot folder, the
// environment's switches, steps before and after the capsule's at every vblank, and one
// after a load.
class Machine {
public:
    Machine();
    ~Machine();
    const std::string& root() const { return dir_.path(); }
    std::string capsules() const { return root() + "/data/capsules"; }
    std::string slots() const { return root() + "/slots"; }

    std::map<std::string, std::string> env;
    std::function<void(uint64_t vblank)> each_vblank, after_vblank;
    std::function<void()> after_load;
    uint64_t vblank_limit = 1100;  // the demo draws 1200 frames

    // configure() under the switches, then the demo until it ends, the limit or the end.
    void run();
    // The capsule folders made so far, oldest first.
    std::vector<std::string> folders() const;
    uint64_t vblanks() const { return vblanks_; }

private:
    vt_test::TempDir dir_;
    uint64_t vblanks_ = 0;
};

// A recording from power-on driven without the guest: the vblanks are the test's, and so
// is the presenter that answers snapshot requests after each of them when asked.
struct Recorder {
    vt_test::TempDir dir;
    int pictures = 0;  // answered snapshots, each with its number in its first byte
    Recorder();
    ~Recorder();
    void vblank(bool presenter);
    std::string folder() const;
};

std::string read_text(const std::string& path);
std::vector<vantorque::capsule::FrameRecord> records_of(const std::string& capsule);

}  // namespace capsule_test
