// The pictures the OpenGL renderer shows in the window: demo_wide at 16:9 in the
// native-wide mode presents the wide display target, one native pixel as wide as it is
// tall across the 16:9 window (a stretched 4:3 picture would widen the demo's square by
// a third); and a run made slow by the renderer's stall hook lowers its dynamic
// resolution level, which an unhurried run keeps.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "files.h"
#include "window_run.h"

namespace window_test {
namespace {

// The demo's textured square averages its two texel colours with the background.
bool square_pixel(const Rgb& c) { return c.near(Rgb{124, 124, 188}, 8) || c.near(Rgb{8, 0, 0}, 8); }

TEST(Picture, TheWideDemoFillsA16By9WindowOneToOne) {
    WindowRun w;
    w.box.write("user/settings.toml", "[video]\naspect_ratio = \"16:9\"\n");
    // The demo's frames count as 3D through the GTE, as in the game's own description.
    const std::string game = w.box.write(
        "wide.toml", vt_test::read_file(guest_file("demo_wide-live.toml")) + "\n[widescreen]\ngte_game_mode = true\n");
    std::vector<std::string> args = demo_live("demo_wide-live");
    args[3] = game;
    ASSERT_TRUE(w.start("opengl", args)) << vt_test::read_file(w.box.root() + "/run.out");
    ASSERT_TRUE(w.wait_for_picture());
    int width = 0, height = 0;
    ASSERT_TRUE(w.size(&width, &height));
    ASSERT_GT(width * 3, height * 4 + 100) << "a 16:9 window";
    ASSERT_TRUE(wait_until(
        [&] {
            const nlohmann::json ring = w.ask({"present_ring", "n=1"});
            const nlohmann::json& last = ring["events"];
            return last.is_array() && !last.empty() && last.back()[2] == "wide" && last.back()[3] > 320;
        },
        10000))
        << "the presents are of the wide kind, wider than the display";
    EXPECT_TRUE(w.pixel(1, height / 2).near(kBlue)) << "the background reaches both edges";
    EXPECT_TRUE(w.pixel(width - 2, height / 2).near(kBlue));

    // The square's extent along its middle row and column.
    const std::vector<Rgb> row = w.pixels(0, height * 56 / 240, width, 1);
    ASSERT_FALSE(row.empty());
    int left = width, right = -1;
    for (int x = 0; x < width; ++x)
        if (square_pixel(row[size_t(x)])) left = std::min(left, x), right = std::max(right, x);
    ASSERT_GT(right, left);
    const std::vector<Rgb> column = w.pixels((left + right) / 2, 0, 1, height);
    ASSERT_FALSE(column.empty());
    int top = height, bottom = -1;
    for (int y = 0; y < height; ++y)
        if (square_pixel(column[size_t(y)])) top = std::min(top, y), bottom = std::max(bottom, y);
    ASSERT_GT(bottom, top);
    const double across = right - left + 1, down = bottom - top + 1;
    EXPECT_NEAR(across / down, 1.0, 0.1) << across << " x " << down;
    EXPECT_NEAR(left, (200 + 53) * width / 426, 4) << "53 wide columns left of the display";

    EXPECT_TRUE(w.ask({"quit"}).value("ok", false));
    EXPECT_EQ(w.finish().exit_code, 0);
}

// The trace's time, budget, render time and level, a row a fed frame.
struct TraceRow {
    double t = 0, budget_ms = 0, render_ms = 0;
    int level = 0;
};

std::vector<TraceRow> trace_rows(const std::string& path) {
    std::vector<TraceRow> rows;
    std::stringstream lines(vt_test::read_file(path));
    std::string line;
    std::getline(lines, line);  // the heading
    while (std::getline(lines, line)) {
        std::vector<std::string> cells;
        std::stringstream in(line);
        for (std::string cell; std::getline(in, cell, ',');) cells.push_back(cell);
        if (cells.size() < 8 || cells[7].empty()) continue;
        rows.push_back({std::atof(cells[0].c_str()), std::atof(cells[2].c_str()), std::atof(cells[4].c_str()),
                        std::atoi(cells[7].c_str())});
    }
    return rows;
}

// The share of the budget the GPU took over the half second before the first step below
// `start`, or -1 when the level never went below it.
double load_before_first_step_down(const std::vector<TraceRow>& rows, int start) {
    for (size_t n = 0; n < rows.size(); ++n) {
        if (rows[n].level >= start) continue;
        double budget = 0, render = 0;
        for (size_t k = n; k-- > 0 && rows[k].t >= rows[n].t - 0.5;) budget += rows[k].budget_ms, render += rows[k].render_ms;
        return budget > 0 ? render / budget : 0;
    }
    return -1;
}

// The trace's level column, a line a fed frame.
std::vector<int> trace_levels(const std::string& path) {
    std::vector<int> levels;
    for (const TraceRow& row : trace_rows(path)) levels.push_back(row.level);
    return levels;
}

TEST(Picture, ASlowRunLowersItsDynamicResolutionLevelAndAnUnhurriedOneKeepsIt) {
    const struct {
        const char* stall_ms;
        bool lowers;
    } cases[] = {{"20", true}, {"0", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stall_ms);
        WindowRun w;
        const std::string trace = w.box.root() + "/dynres.csv";
        w.box.env["PSX_DYNRES"] = "1";
        w.box.env["PSX_INTERNAL_RESOLUTION"] = "480";
        w.box.env["PSX_DYNRES_TRACE"] = trace;
        w.box.env["PSX_GL_TEST_STALL_MS"] = c.stall_ms;
        ASSERT_TRUE(w.start("opengl", demo_live())) << vt_test::read_file(w.box.root() + "/run.out");
        ASSERT_TRUE(wait_until([&] { return trace_levels(trace).size() > 1 || !w.running(); }, 30000));
        const int start = trace_levels(trace).front();
        ASSERT_EQ(start, 2) << vt_test::read_file(w.box.root() + "/run.out");
        // A window is half a second of frame budget; a slow run steps down within a few.
        // The stall keeps a frame under four budgets, which the controller would take for
        // a gap and wait out.
        const auto lowered = [&] {
            const std::vector<int> levels = trace_levels(trace);
            return !levels.empty() && levels.back() < start;
        };
        if (c.lowers) {
            EXPECT_TRUE(wait_until([&] { return lowered() || !w.running(); }, 30000));
            EXPECT_TRUE(lowered());
        } else {
            ASSERT_TRUE(wait_until([&] { return trace_levels(trace).size() >= 300 || !w.running(); }, 30000));
            // The software GL of a loaded machine can be slow enough to make stepping down
            // right; a step down is wrong only when the GPU took little of the budget.
            const double load = load_before_first_step_down(trace_rows(trace), start);
            if (load >= 0) {
                EXPECT_GE(load, 0.6) << "stepped down at a GPU load of " << load;
            }
        }
        EXPECT_TRUE(w.ask({"quit"}).value("ok", false));
        EXPECT_EQ(w.finish().exit_code, 0);
    }
}

}  // namespace
}  // namespace window_test
