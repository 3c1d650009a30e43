/*
 * Connects the audio player to one shared TestDrive. The player works on its fields through
 * pointers, so a test steers it by writing them, and the callbacks collect its answers and events
 * in the same object.
 */
#include "cdaudio_bench.h"

namespace spu_test {

namespace {
// Must have static storage: the callbacks capture nothing and reach it by name.
TestDrive drive;
}

TestDrive& connect_test_drive(const TestDrive& initial) {
    // Also empties the answers and events left by the test before.
    drive = initial;
    cdaudio_drive d{};
    d.mode = &drive.mode;
    d.muted = &drive.muted;
    d.filter_file = &drive.file;
    d.filter_channel = &drive.channel;
    d.volume = drive.volume;
    d.stat = &drive.stat;
    d.irq_flag = &drive.irq_flag;
    d.disc = &drive.disc;
    d.answer = [](uint8_t code, const uint8_t* bytes, int count) {
        drive.answers.push_back({code, std::vector<uint8_t>(bytes, bytes + count)});
    };
    d.event = [](uint8_t kind, uint32_t addr, uint32_t value) { drive.events.push_back({kind, addr, value}); };
    cdaudio_connect(&d);
    return drive;
}

}  // namespace spu_test
