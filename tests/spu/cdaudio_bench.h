// The controller's side of the XA and CD audio player in tests: its fields, and the
// answers and events the player hands back.
#pragma once
#include <cstdint>
#include <vector>

#include "devices/cdrom/cdaudio.h"

namespace spu_test {

struct DriveAnswer {
    uint8_t code;
    std::vector<uint8_t> bytes;
};

struct DriveEvent {
    uint8_t kind;
    uint32_t addr, value;
};

struct TestDrive {
    uint8_t mode = 0, muted = 0, file = 0, channel = 0;
    uint8_t volume[4] = {0x80, 0, 0, 0x80};
    uint8_t stat = 0x82, irq_flag = 0;
    cd_image* disc = nullptr;
    std::vector<DriveAnswer> answers;
    std::vector<DriveEvent> events;
};

// The one drive of a test, connected to the player afresh.
TestDrive& connect_test_drive(const TestDrive& initial = TestDrive{});

}  // namespace spu_test
