// A console reset after start-up: the devices start over, the pads the host plugged in
// stay plugged with their kinds.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "devices/sio/pad.h"
#include "files.h"
#include "host/startup/device_reset.h"
#include "host/startup/startup_state.h"
#include "program_run.h"

using namespace startup_test;

namespace {

// Runs the start-up phases in a child process and then drives the pad and reset calls there by
// hand. After each step the child prints both ports to standard error as connected/kind, and the
// parent compares the three lines as one string, so their order and adjacency count too.
std::string guest_file(const char* name) { return std::string(VT_GUEST_DIR) + "/" + name; }

void print_pads(const char* when) {
    std::fprintf(stderr, "%s:", when);
    for (int port = 0; port < 2; ++port)
        std::fprintf(stderr, " %u/%u", sio_pad_connected(port), unsigned(sio_pad_kind(port)));
    std::fputc('\n', stderr);
}

TEST(DeviceReset, KeepsBothPluggedPadsAndTheirKinds) {
    Sandbox box;
    // Two players: port 1 analog, port 2 digital.
    std::string text = vt_test::read_file(guest_file("demo.toml")) +
                       "\n[controller]\np1_device = \"keyboard\"\np2_device = \"keyboard\"\np1_analog = true\n"
                       "p2_analog = false\n";
    // The key has to land inside the existing [game] table, so the 7 characters of its header line
    // are replaced by the header plus the key.
    text.replace(text.find("[game]\n"), 7, "[game]\nplayers = 2\n");
    const std::string toml = box.write("game.toml", text);
    const vt_test::ChildResult c =
        run_phases_in_child({"--headless", "--bios", boot_rom(), "--game", toml}, [](startup_state& s) {
            print_pads("start-up");
            // The kind now differs from the configured digital one, so the reset must keep the
            // current kind (1/3) and not reread the description (1/0).
            sio_set_pad_kind(1, SIO_PAD_NEGCON);
            host_reset_devices(s.mount.string().c_str());
            print_pads("reset");
            // Unplugging clears only the connected flag: port 2 goes from 1/3 to 0/3, and the
            // reset must not plug it in again.
            sio_set_pad_present(1, 0);
            host_reset_devices(s.mount.string().c_str());
            print_pads("unplugged");
        });
    EXPECT_EQ(c.exit_code, 0) << c.err;
    EXPECT_NE(c.err.find("start-up: 1/1 1/0\nreset: 1/1 1/3\nunplugged: 1/1 0/3\n"), std::string::npos) << c.err;
}

}  // namespace
