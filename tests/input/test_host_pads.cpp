// The controller slots on SDL's virtual game controllers: the open walk, wheels, rescans
// and what the serial port is told.
#include <gtest/gtest.h>

#include <cstring>

#include "devices/input/host_pad_queries.h"
#include "devices/input/host_pads.h"
#include "devices/input/input_mapping.h"
#include "devices/sio/pad.h"
#include "devices/sio/sio.h"
#include "input_env.h"
#include "platform/sdl/sdl_events.h"
#include "platform/sdl/sdl_joysticks.h"

namespace {

// Drives the controller slots against virtual devices: a test attaches controllers, gives a slot
// its mode text with parse_controller_mode, rescans, then reads the slot record and the kind of
// pad the serial port reports. The slots, the ports and SDL's device list are reached through free
// functions and outlive a test. SetUp therefore starts SDL before it resets the rest, and TearDown
// empties everything again.
class HostPads : public ::testing::Test {
protected:
    void SetUp() override {
        input_test::use_dummy_video();
        char error[256] = {};
        // A fatal failure here skips the test body, so no test runs without the gamepad subsystem;
        // TearDown still runs.
        ASSERT_TRUE(platform_sdl_gamepad_start(error, sizeof error)) << error;
        sio_init();
        sio_pad_init(2);
        host_pad_slots_reset();
        slots = host_pad_slots();
    }
    void TearDown() override {
        host_pad_slots_reset();
        // Counts down because detaching a device moves the later ones to lower indices: with two
        // devices, removing 0 first would leave nothing at index 1.
        for (int i = platform_sdl_joystick_count() - 1; i >= 0; --i) platform_sdl_gamepad_detach_virtual(i);
        platform_sdl_gamepad_stop();
    }
    // The instance id of a freshly attached device.
    int attach(const char* name, uint16_t vendor = 0x1234, uint16_t product = 0x5678) {
        // The index is good only until the device list changes, so tests keep the instance id,
        // which stays with the device.
        const int index = platform_sdl_gamepad_attach_virtual_named(name, vendor, product);
        EXPECT_GE(index, 0) << name;
        return platform_sdl_joystick_instance(index);
    }
    std::string guid_of(int instance) {
        // Stays empty when no attached device has this instance; 40 bytes hold the 32 hex digits
        // of a GUID and the NUL.
        char text[40] = {};
        for (int i = 0; i < platform_sdl_joystick_count(); ++i)
            if (platform_sdl_joystick_instance(i) == instance) platform_sdl_joystick_guid_text(i, text, sizeof text);
        return text;
    }
    std::string rescan() {
        ::testing::internal::CaptureStdout();
        // googletest allows one stdout capture at a time, so this helper must not be called while
        // a test holds its own.
        host_input_rescan();
        return ::testing::internal::GetCapturedStdout();
    }
    host_pad_slot* slots = nullptr;
};

TEST_F(HostPads, ControllerModeWords) {
    // Words are trimmed and matched without regard to case. Text that is no known word selects
    // mode 2 and is kept, case and all, as the device; the 43-character row is cut to 39
    // characters plus the NUL.
    const struct {
        const char* text;
        uint32_t mode;
        const char* device;
    } cases[] = {
        {"", 0, ""},          {" None ", 0, ""},         {"Keyboard", 1, ""},
        {"auto", 2, ""},      {"Keyboard+Gamepad", 2, ""}, {" 03000000ABCD ", 2, "03000000ABCD"},
        {"0123456789012345678901234567890123456789xyz", 2, "012345678901234567890123456789012345678"},
    };
    for (const auto& c : cases) {
        // Stale text goes in first, so the rows with an empty device prove that the field is
        // cleared and not just left alone.
        std::strcpy(slots[0].device, "old");
        parse_controller_mode(&slots[0], c.text, 2);
        EXPECT_EQ(slots[0].mode, c.mode) << c.text;
        EXPECT_STREQ(slots[0].device, c.device) << c.text;
        EXPECT_EQ(slots[0].pad_type, 2);
    }
}

TEST_F(HostPads, TwoSlotsForOneGuidOpenDifferentDevices) {
    const int a = attach("Pad"), b = attach("Pad");
    ASSERT_EQ(guid_of(a), guid_of(b));
    // Both slots ask for the same GUID, which fits both devices. They end up on different
    // instances only if a device held by one slot is passed over for the other.
    for (int k = 0; k < 2; ++k) parse_controller_mode(&slots[k], guid_of(a).c_str(), 1);
    const std::string out = rescan();
    ASSERT_TRUE(slots[0].gamepad && slots[1].gamepad) << out;
    EXPECT_NE(slots[0].instance, slots[1].instance);
    EXPECT_NE(out.find("morvelant runtime: opened controller for slot 1 (instance " + std::to_string(slots[0].instance) +
                       "): Pad\n"),
              std::string::npos)
        << out;
}

TEST_F(HostPads, ARememberedDeviceIsLeftToItsSlot) {
    const int a = attach("First");
    attach("Second");
    parse_controller_mode(&slots[0], "gamepad", 1);
    parse_controller_mode(&slots[1], "gamepad", 1);
    // Either slot would accept any controller; the remembered instance reserves the first device
    // for slot index 1, so index 0 has to take the second.
    slots[1].remembered = a;
    rescan();
    EXPECT_NE(slots[0].instance, a);
    EXPECT_EQ(slots[1].instance, a);
}

TEST_F(HostPads, WheelsByName) {
    // Upper case in the THRUSTMASTER row and lower case in "moza r5" below show that the match
    // ignores case. The last row attaches a device with no name of its own, which must not count
    // as a wheel.
    const struct {
        const char* name;
        bool wheel;
    } cases[] = {{"Logitech G29 Driving Force", true}, {"THRUSTMASTER T150", true}, {"Pad", false}, {nullptr, false}};
    uint16_t product = 0x100;
    for (const auto& c : cases) {
        // A product of its own each: SDL names a controller after its GUID's first mapping.
        const int id = attach(c.name, 0x1234, product++);
        parse_controller_mode(&slots[0], "auto", 1);
        const std::string out = rescan();
        // The checks below describe this device only if it is the one in the slot, hence the fatal
        // assert.
        ASSERT_EQ(slots[0].instance, id);
        EXPECT_EQ(slots[0].wheel, c.wheel ? 1 : 0) << out;
        EXPECT_EQ(out.find("steering wheel detected for slot 1; using JogCon SIO input") != std::string::npos, c.wheel);
        EXPECT_EQ(sio_pad_kind(0), c.wheel ? SIO_PAD_JOGCON : SIO_PAD_ANALOG) << out;
        // A rescan keeps a device that is already open, so the slot is emptied before the next row
        // attaches its own.
        host_input_close_slots();
        platform_sdl_joystick_detach_instance(id);
    }
    EXPECT_FALSE(host_input_is_wheel_name(""));
    EXPECT_TRUE(host_input_is_wheel_name("moza r5"));
}

TEST_F(HostPads, DetachCloseAndReattach) {
    const int a = attach("Pad");
    // No attached device has this GUID, yet the rescan opens the pad that is there instead of
    // leaving the slot empty.
    parse_controller_mode(&slots[0], "0000000000000000000000000000cafe", 1);
    const std::string first = rescan();
    ASSERT_EQ(slots[0].instance, a);
    EXPECT_EQ(slots[0].device, guid_of(a));  // the configured text gives way to the opened device's
    ASSERT_TRUE(platform_sdl_joystick_detach_instance(a));
    platform_sdl_gamepad_update();
    platform_sdl_event e;
    // Throws the queued events away, so the rescan itself has to find out that the device is gone.
    while (platform_sdl_poll_event(&e)) {
    }
    rescan();
    EXPECT_EQ(slots[0].gamepad, nullptr);
    EXPECT_EQ(slots[0].instance, -1);
    // The slot's mode is still set from before, so a new device and a rescan are enough to open it
    // again.
    attach("Pad");
    const std::string again = rescan();
    EXPECT_NE(slots[0].gamepad, nullptr);
    EXPECT_NE(again.find("opened controller for slot 1"), std::string::npos) << again;
}

TEST_F(HostPads, TheReloadActionReadsBothFilesAgainAndRescans) {
    vt_test::TempDir dir;
    dir.write("keybinds.ini", "[player1]\ncross = P\n");
    parse_controller_mode(&slots[0], "auto", 1);
    const int a = attach("Pad");
    ::testing::internal::CaptureStdout();
    // With only keybinds.ini in the folder, one call reads the keys, writes the missing input.ini
    // with the default text and opens the waiting controller.
    host_input_reload(dir.path().c_str());
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(slots[0].instance, a) << out;
    EXPECT_EQ(keybinds_primary_key(1, 4), 19);  // cross on P
    EXPECT_EQ(vt_test::read_file(dir.path() + "/input.ini"), input_mapping_default_text());
    dir.write("keybinds.ini", "[player1]\ncross = Q\n");
    host_input_reload(dir.path().c_str());
    EXPECT_EQ(keybinds_primary_key(1, 4), 20);
    EXPECT_EQ(slots[0].instance, a);  // the open device stays
}

TEST_F(HostPads, PortsAreToldPresenceAndDualShock) {
    parse_controller_mode(&slots[0], "keyboard", 2);
    parse_controller_mode(&slots[1], "none", 0);
    EXPECT_EQ(host_input_port_pad_type(0, 0), 2);
    EXPECT_EQ(host_input_port_pad_type(1, 0), 0);
    EXPECT_TRUE(sio_pad_connected(0));
    EXPECT_FALSE(sio_pad_connected(1));
    // The call acts as well as answers: with 1 as its second argument, port 1 goes from absent to
    // present although its slot was set to "none".
    host_input_port_pad_type(1, 1);
    EXPECT_TRUE(sio_pad_connected(1));
    // The forced kind wins on port 1, which has no controller at all; port 0 has no forced kind
    // and comes up digital.
    host_input_settings_record()->forced_kind[1] = SIO_PAD_JOGCON;
    rescan();
    EXPECT_EQ(sio_pad_kind(0), SIO_PAD_DIGITAL);
    EXPECT_EQ(sio_pad_kind(1), SIO_PAD_JOGCON);
}

// The rescans a slot waiting for its controller runs every 500 ms leave a kind the guest
// chose alone; a change of what feeds the port sets it again.
TEST_F(HostPads, ARescanKeepsTheGuestsKindUntilTheFeedChanges) {
    parse_controller_mode(&slots[0], "auto", 1);
    host_input_plug_ports();
    rescan();
    ASSERT_EQ(sio_pad_kind(0), SIO_PAD_ANALOG);
    sio_set_pad_kind(0, SIO_PAD_DIGITAL);  // the guest's own choice
    rescan();
    rescan();
    EXPECT_EQ(sio_pad_kind(0), SIO_PAD_DIGITAL) << "nothing about the port changed";
    attach("Pad");
    rescan();
    ASSERT_NE(slots[0].gamepad, nullptr);
    EXPECT_EQ(sio_pad_kind(0), SIO_PAD_ANALOG) << "a controller came";
    sio_set_pad_kind(0, SIO_PAD_DIGITAL);
    // The same controller is still open here, so only this call can make the next rescan set the
    // kind again.
    host_input_plug_ports();  // a new session's start-up
    rescan();
    EXPECT_EQ(sio_pad_kind(0), SIO_PAD_ANALOG);
}

// What the game layer asks of the slots.
TEST_F(HostPads, TheSlotQueriesOfTheGameLayer) {
    EXPECT_EQ(host_pad_instance_id(0), -1);
    EXPECT_EQ(host_pad_controller_name(0), nullptr);
    // Starts at non-zero values to show that a slot without a controller also clears all four
    // peaks; their OR is 0 only if each one is 0.
    int16_t peak[4] = {1, 1, 1, 1};
    EXPECT_EQ(host_pad_stick_peak(0, peak), 0);
    EXPECT_EQ(peak[0] | peak[1] | peak[2] | peak[3], 0);
    const int id = attach("Pad");
    parse_controller_mode(&slots[0], "auto", 1);
    rescan();
    EXPECT_EQ(host_pad_instance_id(0), id);
    EXPECT_EQ(host_pad_instance_id(1), -1);
    EXPECT_EQ(host_pad_instance_id(7), -1);
    EXPECT_STREQ(host_pad_controller_name(0), "Pad");
    // Virtual axis values reach the gamepad at the next update. The peaks keep their sign and
    // follow SDL's axis order, so axis 0 lands in peak[0] and axis 3 in peak[3].
    platform_sdl_gamepad_set_virtual_axis(slots[0].gamepad, 0, -20000);
    platform_sdl_gamepad_set_virtual_axis(slots[0].gamepad, 3, 9000);
    platform_sdl_gamepad_update();
    EXPECT_EQ(host_pad_stick_peak(0, peak), 1);
    EXPECT_EQ(peak[0], -20000);
    EXPECT_EQ(peak[1], 0);
    EXPECT_EQ(peak[2], 0);
    EXPECT_EQ(peak[3], 9000);
    EXPECT_EQ(host_pad_stick_peak(1, peak), 0);
}

TEST_F(HostPads, DeadZonesThroughTheServices) {
    // A slot's own value answers only when it is above 0: 100 beats the global 3277, while 0 and
    // -5 fall back to it. Setting clamps to 0..32767, so 40000 becomes 32767 and -1 becomes 0, and
    // writes the global value and the slots alike.
    const struct {
        int32_t own, global, set, answer_before, answer_after;
    } cases[] = {{100, 3277, 5000, 100, 5000}, {0, 3277, 40000, 3277, 32767}, {-5, 2000, -1, 2000, 0}};
    for (const auto& c : cases) {
        slots[0].deadzone = c.own;
        host_input_set_deadzone(c.global);
        EXPECT_EQ(host_pad_deadzone(), c.answer_before) << c.own;
        host_set_deadzone(c.set);
        EXPECT_EQ(host_pad_deadzone(), c.answer_after) << c.set;
        EXPECT_EQ(host_input_deadzone(), c.answer_after);
        EXPECT_EQ(slots[1].deadzone, c.answer_after);
    }
    host_input_set_deadzone(3277);
}

TEST_F(HostPads, TheButtonNameOfABinding) {
    vt_test::TempDir dir;
    input_test::load_ini(dir, "[mapping]\ncross = y, a\nsquare =\nl2 = righttrigger\nup = dpadup\n");
    // The first listed source gives the name, so "y, a" answers y. An alias comes back in its
    // standard spelling (dpadup as dpup), a stick direction as a name like lsup, and an empty or
    // unknown control as null.
    const struct {
        const char* control;
        const char* name;
    } cases[] = {{"cross", "y"},          {"circle", "b"}, {"square", nullptr}, {"l2", "righttrigger"},
                 {"up", "dpup"},           {"ls_up", "lsup"}, {"nothing", nullptr}};
    for (const auto& c : cases) {
        const char* name = host_input_binding_button_name(c.control);
        if (c.name) EXPECT_STREQ(name, c.name) << c.control;
        else EXPECT_EQ(name, nullptr) << c.control;
    }
    EXPECT_EQ(host_input_binding_button_name(nullptr), nullptr);
    input_test::load_ini(dir, "");  // the default table for the tests after
}

}  // namespace
