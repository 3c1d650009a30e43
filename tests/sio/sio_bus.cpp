/*
 * Plays the host's side of the serial port through its registers, byte by byte, and checks the
 * timing of each answer on the way. After power_on, run selects a port, sends the tx half of an
 * expected transcript and returns what the devices answered, for the test to compare. With keep
 * the port stays selected, and more carries on the same transfer. select leaves its control word
 * in selected_ctrl, which exchange needs to acknowledge a byte. Transcripts are text such as
 * "01/FF+", where the plus marks an ACK.
 */
#include "sio_bus.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "core/bus/irq.h"
#include "devices/sio/memcard.h"
#include "devices/sio/pad.h"
#include "devices/sio/sio.h"

namespace sio_test {

namespace {

constexpr uint32_t kAllEvents = 0xFFFFFFFFu;
constexpr uint16_t kTxEn = 0x0001, kSelect = 0x0002, kAck = 0x0010, kAckIrq = 0x1000, kPort2 = 0x2000;
uint16_t selected_ctrl = 0;

bool line7() { return (irq_stat() & (1u << IRQ_SIO)) != 0; }

}  // namespace

std::ostream& operator<<(std::ostream& out, const Byte& b) {
    char text[16];
    std::snprintf(text, sizeof text, "%02X/%02X%c", b.tx, b.rx, b.ack ? '+' : '-');
    return out << text;
}

std::vector<Byte> parse(const std::string& text) {
    std::vector<Byte> bytes;
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
        unsigned tx = 0, rx = 0;
        char mark = 0;
        // A bad token is reported but still added, so later bytes keep their places.
        if (std::sscanf(token.c_str(), "%2x/%2x%c", &tx, &rx, &mark) != 3 || (mark != '+' && mark != '-'))
            ADD_FAILURE() << "bad byte " << token;
        bytes.push_back({uint8_t(tx), uint8_t(rx), mark == '+'});
    }
    return bytes;
}

std::string format(const std::vector<Byte>& bytes) {
    std::ostringstream out;
    for (size_t i = 0; i < bytes.size(); ++i) out << (i ? " " : "") << bytes[i];
    return out.str();
}

void power_on() {
    irq_reset_registers();
    irq_write_mask(0xFFFFFFFFu, 0xFFFFFFFFu, 32);
    // Host switches outlive the port's power-on; put them back to their defaults.
    sio_set_legacy_pad_config(0);
    sio_set_multitap_analog(0);
    sio_init();
    sio_pad_init(2);
    memcard_load(nullptr, nullptr);
}

void select(int port) {
    selected_ctrl = kTxEn | kSelect | kAckIrq | (port ? kPort2 : 0);
    sio_write(0x1F80104A, selected_ctrl);
}

void deselect() { sio_write(0x1F80104A, 0); }

Byte exchange(uint8_t tx) {
    // Clears interrupt 7 left by the byte before, so line7() speaks for this one only.
    irq_reset_registers();
    irq_write_mask(0xFFFFFFFFu, 0xFFFFFFFFu, 32);
    Byte seen{tx, 0, false};
    sio_write(0x1F801040, tx);
    EXPECT_EQ(sio_next_event(kAllEvents), 1088u) << "byte " << int(tx);
    sio_advance(1087);
    EXPECT_EQ(sio_stat() & 0x0002, 0) << "answer before the byte time";
    sio_advance(1);
    EXPECT_EQ(sio_stat() & 0x0007, 0x0007);
    seen.rx = uint8_t(sio_read(0x1F801040));
    // With the byte done, an event still pending is the device's ACK on its way.
    seen.ack = sio_next_event(kAllEvents) != 0xFFFFFFFFu;
    if (seen.ack) {
        EXPECT_EQ(sio_next_event(kAllEvents), 170u);
        sio_advance(169);
        EXPECT_FALSE(line7()) << "interrupt 7 before the ACK pulse ends";
        EXPECT_EQ(sio_stat() & 0x0080, 0);
        sio_advance(1);
        EXPECT_TRUE(line7());
        EXPECT_EQ(sio_stat() & 0x0280, 0x0280);
        // Keeps the selection bits beside kAck; writing kAck alone would deselect the port in the
        // middle of a transfer.
        sio_write(0x1F80104A, selected_ctrl | kAck);
        EXPECT_EQ(sio_stat() & 0x0280, 0);
    } else {
        // Far past the 170 cycles an ACK would take.
        sio_advance(4000);
        EXPECT_FALSE(line7()) << "interrupt 7 without ACK";
        EXPECT_EQ(sio_stat() & 0x0280, 0);
    }
    return seen;
}

std::vector<Byte> more(const std::vector<Byte>& expected) {
    std::vector<Byte> seen;
    for (const Byte& b : expected) seen.push_back(exchange(b.tx));
    return seen;
}

std::vector<Byte> run(int port, const std::vector<Byte>& expected, bool keep) {
    select(port);
    std::vector<Byte> seen = more(expected);
    if (!keep) deselect();
    return seen;
}

}  // namespace sio_test
