// The supported game's card menu (its synthetic layout) in the real program, headless: the
// player's music and sway from settings.toml are in the game's own options, the menu
// reads the card that alone holds the game's save, and the card phrase speaks of saves.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "devices/sio/memcard.h"
#include "files.h"
#include "window_run.h"

namespace window_test {
namespace {

std::string hex_of(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : bytes) out += digits[c >> 4], out += digits[c & 15];
    return out;
}

// A formatted card with the game's save in its first directory frame.
std::string card_with_the_games_save() {
    std::string image(MEMCARD_SIZE, '\0');
    auto* bytes = reinterpret_cast<uint8_t*>(image.data());
    memcard_format(bytes);
    uint8_t* frame = bytes + MEMCARD_SECTOR_SIZE;
    frame[0] = 0x51;
    std::memcpy(frame + 10, "BASLUS-09921VANTORQE", 20);
    frame[30] = 0;
    return image;
}

TEST(GameMenus, ThePlayersOptionsTheCardAndTheSaveWordsReachTheGamesMenu) {
    startup_test::Sandbox box;
    box.write("user/settings.toml", "[vantorque]\nmusic_volume = 3\ncamera_sway = 0\n");
    box.write("user/card2.mcd", card_with_the_games_save());
    std::vector<std::string> args = {"--headless", "--debug-port", "0"};
    for (const std::string& a : demo_live("vtlayout-menus")) args.push_back(a);
    const int pid = box.start(args, "run");
    const int port = debug_test::listening_port(box, "run");
    ASSERT_GT(port, 0) << vt_test::read_file(box.root() + "/run.err");
    const auto ram = [&](const char* addr, int len) {
        const nlohmann::json j =
            debug_test::answer_json(debug_test::debug_client(box, port, {"read_ram", addr, "len=" + std::to_string(len)}));
        return j.is_object() ? j.value("hex", "") : std::string();
    };
    // Frames run through the menu once the layout counts them.
    ASSERT_TRUE(wait_until(
        [&] {
            const std::string frames = ram("addr=0x1F800104", 4);
            return !frames.empty() && frames != "00000000";
        },
        20000));
    struct Word {
        const char* what;
        const char* addr;
        const char* hex;
    };
    const Word words[] = {
        {"music: the player's 3 over the game's 6", "addr=0x800714F4", "03000000"},
        {"sound: not in the file, the game's own 4", "addr=0x8007150C", "04000000"},
        {"sway: off, the game's light one stopped", "addr=0x800717B0", "00000000"},
        {"card: the right one, the only one with a save", "addr=0x800715D8", "01000000"},
    };
    for (const Word& w : words) EXPECT_EQ(ram(w.addr, 4), w.hex) << w.what;
    EXPECT_EQ(ram("addr=0x80071C00", 14), hex_of(std::string("RESETTING ggg", 14)));
    EXPECT_EQ(ram("addr=0x80071C20", 15), hex_of(std::string("FORMATING gggg", 15))) << "not one of the game's phrases";
    EXPECT_EQ(debug_test::debug_client(box, port, {"quit"}).exit_code, 0);
    const startup_test::ProgramResult r = box.wait(pid, "run");
    EXPECT_EQ(r.exit_code, 0) << r.err;
}

}  // namespace
}  // namespace window_test
