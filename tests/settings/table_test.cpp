// The [vantorque] table of settings.toml: what the reader takes, what the writer gives,
// and that a written table reads back as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "config/settings/settings_reader.h"
#include "config/settings/settings_writer.h"
#include "game/settings/settings_table.h"
#include "game/settings/table_keys.h"
#include "files.h"
#include "temp_dir.h"

namespace {

user_settings load(const std::string& text) {
    vt_test::TempDir dir;
    return load_settings_toml(dir.write("settings.toml", text));
}

std::string table_text(const user_settings& s) {
    std::ostringstream out;
    write_game_settings(out, s);
    return out.str();
}

// The table's lines after its header, with "\n" for CR LF; "none" without a table.
std::string body(const user_settings& s) {
    std::string text = table_text(s);
    const std::string header = "\r\n[vantorque]\r\n";
    // No text at all and a header with no lines are different answers: the first gives "none", the
    // second "". The cases below rely on that.
    if (text.empty()) return "none";
    if (text.compare(0, header.size(), header) != 0) return "no header: " + text;
    text.erase(0, header.size());
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The comma expression skips the '\r' and the loop's own ++i skips the '\n': in "a\r\nb"
        // the match at 1 moves i to 2, then 3, where 'b' is copied.
        if (text.compare(i, 2, "\r\n") == 0) out += '\n', ++i;
        else out += text[i];
    }
    return out;
}

// Each text is read and written again, so the reader is judged by what the writer gives. A
// rejected value must leave its field unset and thus the table missing, "none"; an out-of-range
// size that got as far as the record would show as "", a bare header.
TEST(GameSettingsReader, KeepsOnlyValidValues) {
    // Some numbers off the list are matched to a valid one, others dropped: multisampling 16
    // becomes 8 and draw_distance 300 becomes 200, while 3 and 175 are dropped. One valid key list
    // brings out all four. smooth_movies = false only counts where movie_filter is absent. In
    // sky_light_offsets bad entries fall out one by one: level 14, the 400 and the key 07 go,
    // level 3 stays.
    const struct {
        const char* file;
        const char* written;
    } cases[] = {
        {"", "none"},
        {"vantorque = 3\n", "none"},
        {"[vantorque]\ncrosshair_size = 49\n", "none"},
        {"[vantorque]\ncrosshair_size = 301\n", "none"},
        {"[vantorque]\ncrosshair_size = 70.0\n", "none"},
        {"[vantorque]\ncrosshair_size = 50\n", "crosshair_size = 50\n"},
        {"[vantorque]\ncrosshair_size = 300\n", "crosshair_size = 300\n"},
        {"[vantorque]\nhorizontal_sensitivity = 1\n", "horizontal_sensitivity = 1\n"},
        {"[vantorque]\nhorizontal_sensitivity = 0.004\n", "none"},
        {"[vantorque]\nhorizontal_sensitivity = 2.5\n", "none"},
        {"[vantorque]\nhorizontal_sensitivity = nan\n", "none"},
        {"[vantorque]\nhorizontal_sensitivity = inf\n", "none"},
        {"[vantorque]\nhorizontal_sensitivity = \"0.5\"\n", "none"},
        {"[vantorque]\nvertical_sensitivity = 2.0\n", "vertical_sensitivity = 2\n"},
        {"[vantorque]\nmusic_volume = 8\n", "none"},
        {"[vantorque]\nsun_raise = -45\n", "sun_raise = -45\n"},
        {"[vantorque]\nsun_raise = -46\n", "none"},
        {"[vantorque]\nmultisampling = 16\n", "multisampling = 8\n"},
        {"[vantorque]\nmultisampling = 3\n", "none"},
        {"[vantorque]\ndraw_distance = 300\n", "draw_distance = 200\n"},
        {"[vantorque]\ndraw_distance = 175\n", "none"},
        {"[vantorque]\nachievements_popup_time = 15\n", "achievements_popup_time = 15\n"},
        {"[vantorque]\nachievements_popup_time = 10\n", "none"},
        {"[vantorque]\ncrosshair_colour = \"Red\"\n", "none"},
        {"[vantorque]\ncrosshair_colour = \"red\"\n", "crosshair_colour = \"red\"\n"},
        {"[vantorque]\nmouse_aim = 1\n", "none"},
        {"[vantorque]\nsmooth_movies = false\n", "movie_filter = \"original\"\n"},
        {"[vantorque]\nsmooth_movies = true\n", "none"},
        {"[vantorque]\nsmooth_movies = false\nmovie_filter = \"smooth\"\n", "movie_filter = \"smooth\"\n"},
        {"[vantorque]\nweapon_keys = [\"1\", \"q\"]\n",
         "weapon_keys = [\"1\", \"q\"]\nweapon_keys_second = []\npsionic_keys = []\npsionic_keys_second = []\n"},
        {"[vantorque]\nweapon_keys = [\"1\", 2]\n", "none"},
        {"[vantorque]\nkey_second = []\n", "key_second = []\n"},
        {"[vantorque]\nsettings_menu_size = [900]\n", "none"},
        {"[vantorque]\nsettings_menu_size = [0, 700]\n", "none"},
        {"[vantorque]\nsettings_menu_size = [\"900\", 700]\n", "none"},
        {"[vantorque]\nsettings_menu_size = [900, 700, 1]\n", "none"},
        {"[vantorque]\nsettings_menu_size = [900, 700]\n", "settings_menu_size = [900, 700]\n"},
        {"[vantorque]\nsky_light_offsets = {3 = [90, -10], 14 = [1, 1], 5 = [400, 0], 07 = [1, 1]}\n",
         "sky_light_offsets = {\"3\" = [90, -10]}\n"},
        {"[vantorque]\nsky_light_offsets = [1, 2]\n", "none"},
        {"[vantorque.sky_light_offsets]\n\"13\" = [360, 45]\n1 = [0, -45, 0]\n",
         "sky_light_offsets = {\"13\" = [360, 45]}\n"},
        {"[vantorque]\nlanguage_disc = \"\"\n", "language_disc = \"\"\n"},
        {"[video]\nrender_thread = true\n[vantorque]\nrender_thread = false\n", "render_thread = false\n"},
        {"[vantorque]\nunknown = 1\nmouse_aim = true\n", "mouse_aim = true\n"},
        // A broken key does not stop the others.
        {"[vantorque]\nlook_speed = \"fast\"\nlook_deadzone = 50\n", "look_deadzone = 50\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(body(load(c.file)), c.written) << c.file;
}

// Looks into the record itself, since the written text hides how a value is held: 15 is kept as
// position 4 of its list and "red" as position 2, while the sensitivity is kept as the number.
TEST(GameSettingsReader, HoldsPositionsAndTheSharedFlag) {
    const user_settings s = load(
        "[vantorque]\nachievements_popup_time = 15\ncrosshair_colour = \"red\"\nhorizontal_sensitivity = 1\n"
        "psionic_keys = [\"z\"]\nsmooth_movies = false\n");
    EXPECT_EQ(s.game.achievements_popup_time, (Chosen<std::int32_t>{true, 4}));
    EXPECT_EQ(s.game.crosshair_colour, (Chosen<std::int32_t>{true, 2}));
    EXPECT_EQ(s.game.horizontal_sensitivity, (Chosen<double>{true, 1.0}));
    // smooth_movies = false lands in movie_filter as position 0, the one written as "original".
    EXPECT_EQ(s.game.movie_filter, (Chosen<std::int32_t>{true, 0}));
    // One flag stands for the four key lists: psionic_keys alone sets it, and weapon_keys, which
    // the file leaves out, stays empty.
    EXPECT_TRUE(s.game.weapon_psionic_keys_set);
    EXPECT_EQ(s.game.psionic_keys, KeyList{"z"});
    EXPECT_TRUE(s.game.weapon_keys.empty());
}

// Calls read_game_settings directly, because load_settings_toml gives no way to pass in a record
// that already holds values. The file's level 4 joins the record's level 2, and mouse_aim, missing
// from the file, keeps its true.
TEST(GameSettingsReader, NeverResetsWhatTheRecordHolds) {
    vt_test::TempDir dir;
    const std::string path = dir.write("settings.toml", "[vantorque]\nsky_light_offsets = {4 = [10, 1]}\n");
    toml::value root = toml::parse(path);
    user_settings s = settings_defaults();
    s.game.sky_light_offsets[2] = {20, 2};
    s.game.mouse_aim.choose(true);
    read_game_settings(root, s);
    EXPECT_EQ(s.game.sky_light_offsets.size(), 2u) << "entries are merged";
    EXPECT_TRUE(s.game.mouse_aim.value);
}

TEST(GameSettingsReader, AFreshRecordHoldsTheInitialValues) {
    const game_settings g = settings_defaults().game;
    EXPECT_EQ(g, game_settings{});
    EXPECT_EQ(g.horizontal_sensitivity.value, 0.1);
    EXPECT_EQ(g.vertical_sensitivity.value, 0.08);
    EXPECT_EQ(g.stick_layout.value, 1);
    EXPECT_EQ(g.achievements_popup_time.value, 3);
    EXPECT_EQ(g.movie_filter.value, 1);
    EXPECT_TRUE(g.crosshair.value && g.analog_movement.value && g.gap_filling.value && g.sprite_depth_read.value);
    EXPECT_EQ(g.draw_distance.value, 100);
    EXPECT_EQ(g.air_lamps.value, 50);
}

TEST(GameSettingsWriter, WritesOnlyWhatIsSet) {
    const auto with = [](auto change) {
        user_settings s = settings_defaults();
        change(s);
        return body(s);
    };
    // written is a std::string because body() returns a temporary, which a const char* would
    // outlive. A field that was chosen but cannot be written still brings the header, so its case
    // expects "" where the untouched record expects "none".
    const struct {
        const char* what;
        std::string written;
        std::string expected;
    } cases[] = {
        {"fresh", with([](user_settings&) {}), "none"},
        {"size out of range", with([](user_settings& s) { s.game.crosshair_size.choose(10); }), ""},
        {"four empty lists", with([](user_settings& s) { s.game.weapon_psionic_keys_set = true; }),
         "weapon_keys = []\nweapon_keys_second = []\npsionic_keys = []\npsionic_keys_second = []\n"},
        {"quotes, backslash, line feed, letters",
         with([](user_settings& s) { s.game.language_disc.choose("a\"b\\c\nd \xc3\xa9.cue"); }),
         "language_disc = \"a\\\"b\\\\c\\u000Ad \xc3\xa9.cue\"\n"},
        {"whole float", with([](user_settings& s) { s.game.horizontal_sensitivity.choose(1.0); }),
         "horizontal_sensitivity = 1\n"},
        {"non-finite float", with([](user_settings& s) { s.game.vertical_sensitivity.choose(NAN); }), ""},
        {"sky level 14", with([](user_settings& s) { s.game.sky_light_offsets[14] = {1, 1}; }),
         "sky_light_offsets = {}\n"},
        {"samples 3", with([](user_settings& s) { s.game.multisampling.choose(3); }), "multisampling = 3\n"},
        {"distance 175", with([](user_settings& s) { s.game.draw_distance.choose(175); }), ""},
        {"popup position 6", with([](user_settings& s) { s.game.achievements_popup_time.choose(6); }), ""},
        {"name position 3", with([](user_settings& s) { s.game.bass_cut.choose(3); }), ""},
        {"the last two fields", with([](user_settings& s) {
             // These two live in user_settings itself, not in its game part, and are chosen in the
             // reverse of the order they are written in, so the order is the writer's.
             s.perspective_textures.choose(false);
             s.geometry_correction.choose(true);
         }),
         "geometry_correction = true\nperspective_textures = false\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.written, c.expected) << c.what;
}

// Compares the raw text, so the blank first line and the CR LF ends count too. Positions become
// their values, crosshair_colour 2 "red" and achievements_popup_time 2 the number 8, while
// music_volume 7 is written as it is.
TEST(GameSettingsWriter, TheExampleGivesItsNineLines) {
    user_settings s = settings_defaults();
    s.game.mouse_aim.choose(true);
    s.game.horizontal_sensitivity.choose(0.5);
    s.game.crosshair_colour.choose(2);
    s.game.music_volume.choose(7);
    s.game.achievements_popup_time.choose(2);
    s.game.language_discs.choose({"C:\\Games\\fr.cue"});
    s.game.sky_light_offsets[3] = {90, -10};
    EXPECT_EQ(table_text(s),
              "\r\n"
              "[vantorque]\r\n"
              "mouse_aim = true\r\n"
              "horizontal_sensitivity = 0.5\r\n"
              "crosshair_colour = \"red\"\r\n"
              "music_volume = 7\r\n"
              "achievements_popup_time = 8\r\n"
              "language_discs = [\"C:\\\\Games\\\\fr.cue\"]\r\n"
              "sky_light_offsets = {\"3\" = [90, -10]}\r\n");
}

// Every key given a valid value other than its initial one.
struct EveryKey {
    template <class T>
    static void pick(Chosen<T>& f, const T& v) { f.choose(v); }
    void menu_size(const char*, SettingsMenuSize& s) { s = {900, 700}; }
    void flag(const char*, Chosen<bool>& f, bool initial) { pick(f, !initial); }
    // Takes an end of the range, hi unless the field starts there, so the value is valid and, for
    // lo < hi, differs from the initial one.
    void whole(const char*, Chosen<std::int32_t>& f, std::int32_t initial, int lo, int hi) {
        pick(f, initial == hi ? lo : hi);
    }
    void real(const char*, Chosen<double>& f, double) { pick(f, 0.1 + 0.2); }  // needs all 17 digits
    void name(const char*, Chosen<std::int32_t>& f, std::int32_t, vantorque::settings_table::Names names) {
        pick(f, static_cast<std::int32_t>(names.size() - 1));
    }
    // p.position tells what the field holds: true means an index into values, so the last index is
    // picked; false means the value itself, so the last value is.
    void picked(const char*, Chosen<std::int32_t>& f, std::int32_t, const vantorque::settings_table::Picks& p) {
        pick(f, p.position ? static_cast<std::int32_t>(p.values.size() - 1) : p.values.back());
    }
    void text(const char*, Chosen<std::string>& f) { pick(f, std::string("\xc3\xa9t\xc3\xa9 \"\\\t")); }
    // The empty middle entry must keep its place, and the space must not split a name.
    void list(const char*, Chosen<KeyList>& f) { pick(f, KeyList{"a", "", "b c"}); }
    // Fills two of the four lists, so the other two must read back as empty under the shared flag.
    void key_group(game_settings& g) {
        g.weapon_psionic_keys_set = true;
        g.weapon_keys = {"1", "2"};
        g.psionic_keys_second = {"kp_0"};
    }
    // Edge values the reader still takes: level 13 passes where 14 is dropped, 360 where 400 is.
    void sky(const char*, std::map<std::int32_t, SkyLightOffset>& m) { m = {{1, {0, -45}}, {13, {360, 45}}}; }
};

// visit_record walks the record with EveryKey as its visitor, then the record goes to a file and
// back. Three settings sit outside game and need their own comparison.
TEST(GameSettingsWriter, EveryKeyReadsBackAsWritten) {
    vt_test::TempDir dir;
    const std::string path = dir.path() + "/settings.toml";
    user_settings s = settings_defaults();
    EveryKey every;
    vantorque::settings_table::visit_record(s, every);
    ASSERT_TRUE(write_user_settings(path, s));
    const user_settings back = load_settings_toml(path);
    ASSERT_FALSE(back.load_failed);
    EXPECT_EQ(back.game, s.game);
    EXPECT_EQ(back.render_thread, s.render_thread);
    EXPECT_EQ(back.geometry_correction, s.geometry_correction);
    EXPECT_EQ(back.perspective_textures, s.perspective_textures);
    // Exact on purpose: 0.1 + 0.2 is 0.30000000000000004, and fewer digits would read back as
    // another double. It also shows that the visitor changed the record, which equality of the two
    // alone would not.
    EXPECT_EQ(back.game.horizontal_sensitivity.value, 0.1 + 0.2);
}

// The file is loaded before the same path is written over, so what the record has no place for is
// lost. smooth_movies = true sets nothing and leaves no movie_filter line.
TEST(GameSettingsWriter, DropsWhatTheTableDoesNotKnow) {
    vt_test::TempDir dir;
    const std::string path =
        dir.write("settings.toml", "[vantorque]\n# mine\nwhatever = 1\nsmooth_movies = true\nmouse_aim = true\n");
    ASSERT_TRUE(write_user_settings(path, load_settings_toml(path)));
    const std::string text = vt_test::read_file(path);
    EXPECT_NE(text.find("\r\n[vantorque]\r\nmouse_aim = true\r\n"), std::string::npos) << text;
    for (const char* gone : {"mine", "whatever", "smooth_movies"}) EXPECT_EQ(text.find(gone), std::string::npos) << gone;
}

// toml11 refuses a whole file for one byte that is not UTF-8.
TEST(GameSettingsWriter, BytesThatAreNotUtf8BecomeTheReplacementCharacter) {
    // One replacement stands for each bad byte, not for each bad sequence: the three-byte
    // surrogate gives three. Controls are escaped, not replaced, and well-formed text of three and
    // four bytes passes unchanged. "a\xff" and "b" are separate literals because \xffb would be
    // read as a single escape.
    const struct {
        const char* text;
        const char* quoted;
    } cases[] = {
        {"a\xff" "b", "\"a\\uFFFDb\""},
        {"\xc3", "\"\\uFFFD\""},                          // cut short
        {"\xc0\x80", "\"\\uFFFD\\uFFFD\""},               // overlong
        {"\xed\xa0\x80", "\"\\uFFFD\\uFFFD\\uFFFD\""},    // a surrogate
        {"\xf4\x90\x80\x80", "\"\\uFFFD\\uFFFD\\uFFFD\\uFFFD\""},  // above U+10FFFF
        {"\xf0\x9f\x8e\xae \xe2\x82\xac", "\"\xf0\x9f\x8e\xae \xe2\x82\xac\""},
        {"\x1f\x7f", "\"\\u001F\\u007F\""},
    };
    for (const auto& c : cases) EXPECT_EQ(quote_toml_string(c.text), c.quoted) << c.quoted;

    vt_test::TempDir dir;
    const std::string path = dir.path() + "/settings.toml";
    user_settings s = settings_defaults();
    s.game.language_disc.choose("/discs/\xff.cue");
    s.game.mouse_aim.choose(true);
    ASSERT_TRUE(write_user_settings(path, s));
    const user_settings back = load_settings_toml(path);
    EXPECT_FALSE(back.load_failed);
    EXPECT_EQ(back.game.language_disc.value, "/discs/\xef\xbf\xbd.cue");
    EXPECT_TRUE(back.game.mouse_aim.value) << "the rest of the file survives";
}

}  // namespace
