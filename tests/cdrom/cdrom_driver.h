// A scripted guest for the CD-ROM controller: register accesses through the bus, guest
// time through the device catch-up, and synthetic discs whose sectors carry their LBA.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace cdrom_test {

// The disc most tests mount: a data track of kDataSectors Mode 2 sectors, then an audio
// track of kAudioSectors. Word i of the user data of sector lba is lba << 16 | i.
constexpr uint32_t kDataSectors = 150;
constexpr uint32_t kAudioSectors = 80;
// A sector inside the data track whose subheader marks the end of an XA audio file of
// file 1, channel 0.
constexpr uint32_t kXaEndSector = 40;

uint32_t stamp(uint32_t lba, uint32_t word);

// What one of the controller's JSON writers (buffer, size) puts into a buffer.
template <typename Writer>
std::string written(Writer write) {
    char buffer[2048];
    write(buffer, int(sizeof buffer));
    return buffer;
}
// Writes disc.bin and disc.cue into the folder; returns the cue path.
std::string make_disc(const vt_test::TempDir& dir);

struct Answer {
    uint8_t code = 0;            // interrupt code, 0 when none came
    std::vector<uint8_t> bytes;  // the response
    uint64_t at = 0;             // cycle at which interrupt 2 was raised
};

class CdromTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Resets the controller with the standard disc, with no disc (empty path) or with
    // the one given.
    void mount(const std::string& path);
    void unmount();

    // Registers.
    void write(uint32_t reg, uint8_t value);
    uint8_t read(uint32_t reg);
    void command(uint8_t cmd, std::vector<uint8_t> params = {});
    uint8_t flag();                   // interrupt code as the guest reads it (index 1)
    std::vector<uint8_t> response();  // every byte the response FIFO holds
    void ack(uint8_t bits = 0x1F);    // acknowledge on the controller and the interrupt controller
    void request(uint8_t value);

    // Guest time: steps as the catch-up does, through the controller's step bounds.
    void pass(uint64_t cycles);
    // Steps until interrupt 2 is raised (at most `limit` cycles); false when none came.
    bool wait_irq(uint64_t limit = 100000000);
    // Waits for the next interrupt, reads code and response, and acknowledges.
    Answer next(uint64_t limit = 100000000);
    // Runs a command and takes its first answer.
    Answer run(uint8_t cmd, std::vector<uint8_t> params = {});
    // Setloc to an LBA.
    void seek_to(uint32_t lba);
    // Setmode, Setloc and ReadN, with their INT3s taken (ReadN's in read_answer);
    // returns the cycle of the ReadN.
    uint64_t start_read(uint8_t mode, uint32_t lba);
    Answer read_answer;
    // Init ends whatever the drive does; both its answers are taken.
    void halt();
    // Reads the data FIFO after a sector's INT1: request bit 7, then count bytes.
    std::vector<uint8_t> drain(size_t count);

    uint64_t now() const;
    uint64_t steps = 0;  // catch-up steps taken
    vt_test::TempDir dir;
    std::string disc;
};

}  // namespace cdrom_test
