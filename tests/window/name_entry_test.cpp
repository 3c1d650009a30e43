// The supported game's name screen (its synthetic layout) in a window: a key typed on the
// keyboard lands in the game's name buffer as the game's character code.
#include <gtest/gtest.h>

#include "files.h"
#include "window_run.h"

namespace window_test {
namespace {

TEST(NameEntry, AKeyTypedOnTheNameScreenLandsInTheName) {
    WindowRun w;
    ASSERT_TRUE(w.start("software", demo_live("vtlayout-names"))) << vt_test::read_file(w.box.root() + "/run.out");
    // The name screen's routine has run once the layout counts frames.
    ASSERT_TRUE(wait_until(
        [&] { return w.ask({"read_ram", "addr=0x1F800104", "len=4"}).value("hex", "00000000") != "00000000"; }, 20000));
    const auto name = [&] { return w.ask({"read_ram", "addr=0x8007165C", "len=1"}).value("hex", ""); };
    EXPECT_EQ(name(), "00");
    ASSERT_TRUE(w.key("B"));
    EXPECT_TRUE(wait_until([&] { return name() == "01"; }, 10000)) << name();
    EXPECT_EQ(w.ask({"read_ram", "addr=0x80071684", "len=1"}).value("hex", ""), "01") << "the cursor moved on";
    EXPECT_TRUE(w.ask({"quit"}).value("ok", false));
    EXPECT_EQ(w.finish().exit_code, 0);
}

}  // namespace
}  // namespace window_test
