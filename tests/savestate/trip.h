// Round trips on the long demo: a save asked for from the vblank callback and served at
// a safe point, 60 more frames, then a fresh machine that loads it and runs the same 60.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "state_machine.h"

namespace state_test {

enum class Form { slot, memory };

struct TripEnd {
    Snapshot machine;
    std::vector<uint8_t> blob;  // a memory capture at the end
    uint32_t state = 0;         // of the run loop
    std::vector<uint8_t> start; // the blob saved (saving) or a capture right after the load
};

// The save is asked for at the first vblank where `when` holds.
struct TripPlan {
    Form form = Form::slot;
    std::function<bool()> when;
    std::function<bool()> serve_when;  // optional: the save waits for this at the safe points
    int frames = 60;
    std::string folder;  // the slot root (slot form)
    std::string tag;     // the BIOS folder inside it, none when empty
    int slot = 0;
    uint32_t bios = kBios, entry = kEntry;
    std::string disc = "demo_long.cue";
    bool program_pads = false;  // plug in the pads the program plugs in from default settings
    // The drive's post-load boost, which shortens the delays still pending at the load:
    // off where the save catches the drive busy and the timing is compared.
    bool drive_boost = true;
};

// Boots the long demo, saves, runs `frames` frames past the save.
TripEnd run_saving(const TripPlan& plan, cpu_state& cpu);
// Boots the long demo, loads what run_saving saved, runs `frames` frames past the load.
TripEnd run_loading(const TripPlan& plan, cpu_state& cpu);

// Demo result words in RAM.
uint32_t demo_word(uint32_t offset);

}  // namespace state_test
