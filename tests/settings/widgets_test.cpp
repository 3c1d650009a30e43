// The catalog's options as Dear ImGui widgets, in real frames of a context of the test's
// own with the mouse moved and pressed as a player would: what a click changes, the
// ranges the sliders reach, the choices a combo offers and the help tooltip's colours.
#include <gtest/gtest.h>

#include <imgui.h>

#include <functional>
#include <string>
#include <vector>

#include "game/settings/widgets.h"

namespace vs = vantorque::settings;

namespace {

// Each test gets a context of its own. frame() records where the widget begins and how large it
// is, so a test draws one frame, an empty one will do, before it works out the point to click.
struct Frames : ::testing::Test {
    void SetUp() override {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = {800, 600};
        io.DeltaTime = 1.0f / 60;
        // No ini file, so window state of an earlier run cannot shift the layout.
        io.IniFilename = nullptr;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        // Called for its effect, not the pixels: it builds the font atlas, which NewFrame needs
        // when no renderer backend does it.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    void TearDown() override { ImGui::DestroyContext(); }

    // One frame in a window at the display's corner; `at` is where the widget begins.
    void frame(ImVec2 mouse, bool down, const std::function<void()>& draw) {
        ImGuiIO& io = ImGui::GetIO();
        // Input has to be set before NewFrame, which takes it in for this frame.
        io.MousePos = mouse;
        io.MouseDown[0] = down;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize({600, 400});
        ImGui::Begin("widgets", nullptr, ImGuiWindowFlags_NoDecoration);
        // Read between Begin and draw, while the cursor is still where the widget will go.
        at = ImGui::GetCursorScreenPos();
        width = ImGui::CalcItemWidth();
        height = ImGui::GetFrameHeight();
        draw();
        ImGui::End();
        ImGui::Render();
    }
    // A press and release at the point: three frames, the widget's answers or'ed.
    bool click(ImVec2 point, const std::function<bool()>& draw) {
        bool changed = false;
        // This frame, with the mouse outside, puts the window up first, as ImGui looks for the
        // hovered window among those already drawn. The answers are or'ed because a slider reports
        // on the press and a checkbox on the release.
        frame({-1, -1}, false, [&] { changed |= draw(); });
        frame(point, false, [&] { changed |= draw(); });
        frame(point, true, [&] { changed |= draw(); });
        frame(point, false, [&] { changed |= draw(); });
        return changed;
    }
    // Vertices of that colour in the draw lists of this frame (the window's and tooltips').
    static int vertices_coloured(const ImVec4& colour) {
        // The whole packed colour must match, alpha included, so text faded by a disabled state is
        // not counted. There is draw data to count only after frame() has rendered.
        const ImU32 packed = ImGui::ColorConvertFloat4ToU32(colour);
        int n = 0;
        const ImDrawData* data = ImGui::GetDrawData();
        for (int l = 0; l < data->CmdListsCount; ++l)
            for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) n += v.col == packed;
        return n;
    }
    ImVec2 at{};
    float width = 0, height = 0;
};

TEST_F(Frames, ACheckboxClickTogglesUnlessTheOptionCannotChange) {
    bool on = false;
    const ImVec2 box = [&] {
        frame({-1, -1}, false, [] {});
        return ImVec2(at.x + height / 2, at.y + height / 2);
    }();
    EXPECT_TRUE(click(box, [&] { return vs::option_checkbox("vantorque.skip_intro", &on); }));
    EXPECT_TRUE(on);
    vs::Option fixed = *vs::find_option("vantorque.skip_intro");
    // A copy of the catalog's option with 0 as its maximum has only one value left, so it is drawn
    // disabled and the same click must do nothing.
    fixed.maximum = 0;
    on = false;
    EXPECT_FALSE(click(box, [&] { return vs::option_checkbox(fixed, &on); }));
    EXPECT_FALSE(on) << "drawn disabled";
    EXPECT_FALSE(click(box, [&] { return vs::option_checkbox("vantorque.no_such_option", &on); }));
}

TEST_F(Frames, SlidersReachTheOptionsEnds) {
    frame({-1, -1}, false, [] {});
    // One pixel inside each end of the slider, which must already give the end value.
    const ImVec2 left(at.x + 1, at.y + height / 2), right(at.x + width - 1, at.y + height / 2);
    struct Case {
        const char* key;
        int lowest, highest;
    };
    for (const Case& c : {Case{"vantorque.hud_scale", 50, 100}, Case{"vantorque.field_of_view", 81, 103},
                          Case{"video.frame_interpolation_fps", 30, 320}}) {
        // Starts midway, 92 for 81 to 103, so that the first click has something to change; the
        // second starts from the highest.
        int value = (c.lowest + c.highest) / 2;
        EXPECT_TRUE(click(right, [&] { return vs::option_slider(c.key, &value); })) << c.key;
        EXPECT_EQ(value, c.highest) << c.key;
        EXPECT_TRUE(click(left, [&] { return vs::option_slider(c.key, &value); })) << c.key;
        EXPECT_EQ(value, c.lowest) << c.key;
    }
}

// The sensitivity is stored as a real number and shown as a multiple of its default, 0.08.
TEST_F(Frames, TheScaleSliderStoresTheRealSensitivity) {
    const vs::ScaleRange range = vs::scale_range(*vs::find_option("vantorque.horizontal_sensitivity"));
    EXPECT_DOUBLE_EQ(range.base, 0.08);
    EXPECT_DOUBLE_EQ(range.lowest, 0.0625);
    EXPECT_DOUBLE_EQ(range.highest, 25.0);
    // Below 1 two decimals are shown, as one would turn 0.99 into "1.0x".
    EXPECT_STREQ(vs::scale_format(0.99), "%.2fx");
    EXPECT_STREQ(vs::scale_format(1.0), "%.1fx");
    frame({-1, -1}, false, [] {});
    const ImVec2 left(at.x + 1, at.y + height / 2), right(at.x + width - 1, at.y + height / 2);
    double stored = 0.08;
    EXPECT_TRUE(click(right, [&] { return vs::option_scale_slider("vantorque.vertical_sensitivity", &stored); }));
    // The ends are multiples of the base: 25 x 0.08 = 2.0 and 0.0625 x 0.08 = 0.005.
    EXPECT_NEAR(stored, 2.0, 1e-9);
    EXPECT_TRUE(click(left, [&] { return vs::option_scale_slider("vantorque.vertical_sensitivity", &stored); }));
    EXPECT_NEAR(stored, 0.005, 1e-9);
}

TEST(Widgets, ACombosChoicesStopAtTheOptionsMaximum) {
    struct Case {
        const char* key;
        // Index of the first choice to offer: 1 leaves out the choice ahead of "Light", and 5,
        // past the last one offered, gives an empty list.
        int first;
        std::vector<std::string> offered;
    };
    const Case cases[] = {
        {"vantorque.draw_distance", 0, {"Original", "1.25x"}},  // 1.5x and 2x listed, not offered
        {"vantorque.camera_sway", 1, {"Light", "Off"}},
        {"vantorque.modern_controls", 5, {}},
        {"vantorque.fog_shape", 0, {"Original"}},
    };
    for (const Case& c : cases) {
        const vs::Option* o = vs::find_option(c.key);
        ASSERT_NE(o, nullptr) << c.key;
        const auto offered = vs::offered_choices(*o, c.first);
        EXPECT_EQ(std::vector<std::string>(offered.begin(), offered.end()), c.offered) << c.key;
    }
}

TEST_F(Frames, AHoveredWidgetShowsItsHelpWithTheLabelsInGreen) {
    const ImVec4 green(0.44f, 0.81f, 0.48f, 1.0f);
    struct Case {
        const char* help;
        bool tooltip, green_label;
    };
    const Case cases[] = {
        {"Recommended: Nearest or xBR", true, true},
        {"Weapons, impacts and other sound effects", true, false},
        {"1.25: a number before its colon\nplain, then: a comma first", true, true},
        {"", false, false},
    };
    for (const Case& c : cases) {
        frame({-1, -1}, false, [] {});
        const ImVec2 middle(at.x + 20, at.y + height / 2);
        // A tooltip is sized in its first frame and shown from the next.
        for (int i = 0; i < 3; ++i)
            frame(middle, false, [&] {
                // The tooltip call gets only the text, so it must follow the widget whose hover it
                // goes by.
                ImGui::Button("option");
                vs::draw_help_tooltip(c.help);
            });
        // One draw list is the window, a second the tooltip; empty help draws none.
        EXPECT_EQ(ImGui::GetDrawData()->CmdListsCount, c.tooltip ? 2 : 1) << c.help;
        EXPECT_EQ(vertices_coloured(green) > 0, c.green_label) << c.help;
    }
}

TEST_F(Frames, TheNoteAndTheKeyHintHaveTheirColours) {
    const ImVec4 amber(0.878f, 0.643f, 0.227f, 1.0f), red(1, 0, 0, 1);
    bool shading = false;
    int index = 0;
    frame({-1, -1}, false, [&] { vs::option_checkbox("vantorque.skip_intro", &shading); });
    EXPECT_EQ(vertices_coloured(amber), 0) << "no note";
    frame({-1, -1}, false, [&] {
        vs::option_combo("vantorque.multisampling", &index, 0);
        vs::draw_key_hint(red, "F1");
    });
    EXPECT_GT(vertices_coloured(amber), 0) << "Recommended: 2x";
    // ImGui draws a glyph as a quad of four vertices; draw_key_hint adds the two brackets to "F1".
    EXPECT_EQ(vertices_coloured(red), 4 * 4) << "the four glyphs of [F1]";
}

}  // namespace
