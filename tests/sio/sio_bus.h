// Drives the serial port the way guest code does and checks every byte's timing: the
// answer arrives exactly 1088 cycles after the TX write, and an acknowledged byte's
// ACK pulse ends 170 cycles later with interrupt 7.
#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace sio_test {

struct Byte {
    uint8_t tx = 0;
    uint8_t rx = 0;
    bool ack = false;
    bool operator==(const Byte&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Byte& b);

// "01/FF+ 42/41+ 00/5A-": guest byte / answer, '+' with ACK, '-' without.
std::vector<Byte> parse(const std::string& text);
std::string format(const std::vector<Byte>& bytes);

// Power-on port with two connected digital pads and no memory cards.
void power_on();

void select(int port);
void deselect();

// One byte, timed and checked; returns what the guest saw.
Byte exchange(uint8_t tx);

// Sends the guest bytes of `expected` within one selection of `port` and returns the
// answers, for comparison with `expected`. The selection stays open when `keep` is set.
std::vector<Byte> run(int port, const std::vector<Byte>& expected, bool keep = false);
// The same without a new selection (continues the open one).
std::vector<Byte> more(const std::vector<Byte>& expected);

}  // namespace sio_test
