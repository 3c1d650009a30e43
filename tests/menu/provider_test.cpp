/*
 * Registers a counting menu provider and checks when the host attaches it, passes events to it,
 * polls it and lets it render. The callbacks share one global record: they write down their calls
 * there and take from it the answers a test has set, so answers can change between calls. Later
 * tests cover slot notices with the input guard and the limits of the pause stack. Host state is
 * global, so it is reset around each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/time/host_pause.h"
#include "host/menu/menu_input.h"
#include "host/menu/menu_provider.h"
#include "menu_fakes.h"
#include "state/menu/savestate_menu.h"

namespace {

// Holds both the calls seen and the scripted answers: poll and consume are what the callbacks
// return. Mode starts at -1 because 0 is a real mode, the one without a window.
struct Counts {
    int attach = 0, detach = 0, events = 0, renders = 0;
    void* window = nullptr;
    int mode = -1;
    int poll = 0;
    int consume = 0;
};
Counts counts;

void on_attach(uint64_t, void* window, int mode) {
    ++counts.attach;
    counts.window = window;
    counts.mode = mode;
}
void on_detach(uint64_t) { ++counts.detach; }
int on_event(uint64_t, const void*) {
    ++counts.events;
    return counts.consume;
}
int on_poll(uint64_t) { return counts.poll; }
void on_render(uint64_t, int, int) { ++counts.renders; }

// A valid record, filled by position. Tests that need a bad one change a single field of it, so
// the refusal has one possible cause.
MenuProviderRegistration registration() {
    return MenuProviderRegistration{1, sizeof(MenuProviderRegistration), 7, on_attach, on_detach, on_event, on_poll,
                                    on_render};
}

class Provider : public ::testing::Test {
protected:
    void SetUp() override {
        host_menu_reset();
        counts = Counts{};
        menu_test::install_fake();
    }
    void TearDown() override {
        host_menu_reset();
        host_menu_set_input(nullptr);
    }
};

TEST_F(Provider, RefusesBadRecordsAndASecondRegistration) {
    MenuProviderRegistration small = registration(), version = registration();
    small.size = 48;
    version.version = 2;
    EXPECT_EQ(host_menu_provider_register(nullptr), 0);
    EXPECT_EQ(host_menu_provider_register(&small), 0);
    EXPECT_EQ(host_menu_provider_register(&version), 0);
    MenuProviderRegistration first = registration();
    EXPECT_EQ(host_menu_provider_register(&first), 1);
    MenuProviderRegistration second = registration();
    // Answers with other bits than the first provider, so the poll below tells which of the two is
    // in use.
    second.poll = [](uint64_t) { return 0x7; };
    EXPECT_EQ(host_menu_provider_register(&second), 0);
    host_menu_attach(nullptr, HOST_MENU_MODE_NONE);
    counts.poll = 0x10;
    EXPECT_EQ(host_menu_poll_bits(), 0x10u) << "the first registration is kept";
}

TEST_F(Provider, RegisteringAfterAttachAttachesAtOnceAndASecondAttachDetachesFirst) {
    int window = 0;
    // Nobody is registered yet. The host has to remember the window and mode and hand them over
    // once a provider arrives.
    host_menu_attach(&window, HOST_MENU_MODE_OPENGL);
    MenuProviderRegistration r = registration();
    ASSERT_EQ(host_menu_provider_register(&r), 1);
    EXPECT_EQ(counts.attach, 1);
    EXPECT_EQ(counts.window, &window);
    EXPECT_EQ(counts.mode, HOST_MENU_MODE_OPENGL);
    // The provider must not see two attaches in a row, so the old window is detached before the
    // new mode is attached.
    host_menu_attach(&window, HOST_MENU_MODE_SDL2D);
    EXPECT_EQ(counts.detach, 1);
    EXPECT_EQ(counts.attach, 2);
    host_render_hook(640, 480);
    EXPECT_EQ(counts.renders, 0) << "no render hook outside OpenGL mode";
}

TEST_F(Provider, HeadlessAttachesModeZeroWithoutRenderHook) {
    MenuProviderRegistration r = registration();
    host_menu_provider_register(&r);
    host_menu_attach(nullptr, HOST_MENU_MODE_NONE);
    EXPECT_EQ(counts.attach, 1);
    EXPECT_EQ(counts.mode, 0);
    counts.poll = 0x10;
    host_render_hook(640, 480);
    EXPECT_EQ(counts.renders, 0);
    EXPECT_EQ(host_menu_render_request(), 0u);
}

TEST_F(Provider, ConsumedEventsStopAtTheFilter) {
    MenuProviderRegistration r = registration();
    host_menu_provider_register(&r);
    int window = 0;
    host_menu_attach(&window, HOST_MENU_MODE_OPENGL);
    const platform_sdl_event e = menu_test::key_event(PLATFORM_SDL_EVENT_KEY_DOWN, HOST_KEY_A);
    counts.consume = 1;
    EXPECT_EQ(host_event_filter(&e), 1);
    counts.consume = 0;
    EXPECT_EQ(host_event_filter(&e), 0);
    EXPECT_EQ(host_event_filter(nullptr), 0);
    // Two and not three: the null event is answered with 0 without reaching the provider.
    EXPECT_EQ(counts.events, 2);
    host_menu_detach();
    counts.consume = 1;
    EXPECT_EQ(host_event_filter(&e), 0) << "detached: the filter is gone";
    EXPECT_EQ(counts.detach, 1);
}

TEST_F(Provider, PollBitsDriveCaptureRenderAndInterpolation) {
    MenuProviderRegistration r = registration();
    host_menu_provider_register(&r);
    int window = 0;
    host_menu_attach(&window, HOST_MENU_MODE_OPENGL);
    // One set of poll bits with the results expected after a frame poll: the poll's return value,
    // whether the menu counts as open, and the render request.
    struct Case {
        int bits;
        int overlay;
        bool open, suspend;
        uint32_t render;
    };
    // 0x01 opens the menu without a render request, and 0x14 opens it while 0x10 does not, so 0x04
    // opens it too. 0x08 and 0x10 suspend. 0x20 beside 0x10 lifts the suspension, unless the
    // overlay argument is 1. Of these bits, 0x10, 0x20 and 0x04 show up in the render request.
    for (const Case& c : {Case{0x00, 0, false, false, 0}, Case{0x01, 0, true, false, 0}, Case{0x10, 0, false, true, 0x10},
                          Case{0x30, 0, false, false, 0x30}, Case{0x30, 1, false, true, 0x30},
                          Case{0x08, 0, false, true, 0}, Case{0x14, 0, true, true, 0x14}}) {
        counts.poll = c.bits;
        // Has to come first in each round, so that the queries below answer for the new bits.
        EXPECT_EQ(host_menu_frame_poll(c.overlay) != 0, c.suspend) << c.bits;
        EXPECT_EQ(host_ui_capture() != 0, c.open) << c.bits;
        EXPECT_EQ(host_menu_open() != 0, c.open) << c.bits;
        EXPECT_EQ(host_menu_render_request(), c.render) << c.bits;
    }
    host_render_hook(320, 240);
    // The last case, 0x14, still asks for a render, so the hook calls the provider once. The polls
    // themselves rendered nothing.
    EXPECT_EQ(counts.renders, 1);
}

// Global because the notice hook below is a lambda without captures.
std::vector<std::string> notices;

TEST_F(Provider, SlotNoticesNameTheSlotFromZeroAndArmTheGuardAfterALoad) {
    notices.clear();
    host_set_notice_hook([](const char* text, uint32_t ms) {
        EXPECT_EQ(ms, 2000u);
        notices.push_back(text);
    });
    // The arguments are 0 for a save or 1 for a load, then the slot, then 1 for success: 0, 3, 1
    // reads "Saved slot 3".
    host_slot_notice(0, 3, 1);
    host_slot_notice(0, 3, 0);
    host_slot_notice(1, 11, 0);
    // Two saves and a failed load leave the guard off; the successful load that follows is what
    // arms it.
    EXPECT_FALSE(host_input_guard_active());
    host_slot_notice(1, 0, 1);
    EXPECT_EQ(notices, (std::vector<std::string>{"Saved slot 3", "Save failed slot 3", "Load failed slot 11",
                                                 "Loaded slot 0"}));
    // Tests both sides of the limit: still guarded at 89 ms, free at 90.
    menu_test::fake().now += 89;
    EXPECT_TRUE(host_input_guard_active());
    menu_test::fake().now += 1;
    EXPECT_FALSE(host_input_guard_active()) << "released input: 90 ms";
    host_set_notice_hook(nullptr);
}

// Uses no fixture, so it resets the stack itself before and after.
TEST(PauseStack, EightNamesAVetoAndAnEmptyPop) {
    host_pause_reset();
    // Popping an empty stack must leave the depth at 0 instead of taking it below.
    host_pause_pop();
    EXPECT_EQ(host_pause_depth(), 0);
    // Fills all eight places. The first name is null and is stored as "host", as checked below.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(host_pause_push(i ? "menu" : nullptr), 1);
    // A push onto a full stack is refused and leaves the depth at 8.
    EXPECT_EQ(host_pause_push("ninth"), 0);
    EXPECT_EQ(host_pause_depth(), 8);
    EXPECT_STREQ(host_pause_reason(0), "host");
    host_pause_reset();
    // A nonzero answer refuses the push for that name, while other names still pass.
    host_pause_set_veto([](const char* name) { return int(std::string(name) == "overlay"); });
    EXPECT_EQ(host_pause_push("overlay"), 0);
    EXPECT_EQ(host_pause_push("debug"), 1);
    host_pause_reset();
}

}  // namespace
