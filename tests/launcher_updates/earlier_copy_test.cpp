// The look at an earlier copy: which folders are refused as this copy's own, the portable
// copy's data folder, and which items are offered and what they weigh.
#include <gtest/gtest.h>

#include <stdexcept>

#include "launcher/migration/earlier_copy.h"
#include "migration_fixture.h"

using namespace vantorque::launcher;
using namespace migration_test;

namespace {

// An empty result means the folder was accepted. What was found is dropped, so tests that need the
// items call the look directly.
std::string look_error(const Copies& c, const fs::path& chosen) {
    try {
        look_at_earlier_copy(chosen, c.program, c.data, {&kDisc, 1});
        return "";
    } catch (const std::exception& error) {
        return error.what();
    }
}

// Turns the items into plain strings in the order found, so a comparison checks the order as well
// as the contents.
std::vector<std::string> item_texts(const EarlierFound& found) {
    std::vector<std::string> texts;
    for (const fs::path& item : found.items) texts.push_back(item.string());
    return texts;
}

TEST(EarlierCopy, ThisCopysOwnFoldersAndOnesInsideOrAroundThemAreRefused) {
    Copies c;
    fs::create_directories(c.data / "saves");
    fs::create_directories(c.program / "bios");
    // The link gives a second way to the data folder whose text does not start with that folder's
    // path.
    fs::create_directory_symlink(c.data, c.root / "link-to-data");
    const std::string own = "That is this copy's own folder\nChoose the folder of the earlier copy";
    // The folder around both is refused as well as those inside. The last two paths reach saves
    // through a link and through "..", so comparing path texts alone would not be enough.
    for (const fs::path& chosen : {c.data, c.data / "saves", c.program, c.program / "bios", c.root,
                                   c.root / "link-to-data" / "saves", c.data / "saves" / ".." / "saves"}) {
        EXPECT_EQ(look_error(c, chosen), own) << chosen;
    }
    // The link itself names no folder.
    EXPECT_EQ(look_error(c, c.root / "link-to-data"), (c.root / "link-to-data").string() + " is not a folder");
}

TEST(EarlierCopy, FilesEmptyFoldersAndPortableCopies) {
    Copies c;
    put(c.earlier / "note.txt", "x");
    EXPECT_EQ(look_error(c, c.earlier / "note.txt"), (c.earlier / "note.txt").string() + " is not a folder");
    // note.txt is in the folder but is no item that can be brought, so the folder counts as having
    // nothing to offer.
    EXPECT_EQ(look_error(c, c.earlier), "There are no saves or settings in " + c.earlier.string() +
                                            "\nChoose the folder that holds the earlier copy's saves folder");

    // A marker without a data folder: the folder itself is looked at.
    put(c.earlier / ".portable", "");
    // Without an item of its own the folder would be refused as empty, and the marker's effect
    // could not be seen.
    put(c.earlier / "settings.toml", "[vantorque]\n");
    EXPECT_EQ(look_at_earlier_copy(c.earlier, c.program, c.data, {&kDisc, 1}).folder, c.earlier);

    put(c.earlier / "data" / "keybinds.ini", "W=up\n");
    const EarlierFound portable = look_at_earlier_copy(c.earlier, c.program, c.data, {&kDisc, 1});
    EXPECT_EQ(portable.folder, c.earlier / "data");
    // Once the data folder exists it is looked at instead: settings.toml beside it is no longer
    // offered.
    EXPECT_EQ(item_texts(portable), std::vector<std::string>{"keybinds.ini"});
    // "W=up" and its line end make five bytes.
    EXPECT_EQ(portable.bytes, 5u);
}

TEST(EarlierCopy, ItemsKeepTheListOrderAndLinksWeighNothing) {
    Copies c;
    put(c.earlier / "saves" / "slot1.sav", std::string(100, 's'));
    put(c.earlier / "saves" / "deep" / "slot2.sav", std::string(20, 's'));
    // This link is inside an item and adds no weight; keybinds.ini below is a link where an item
    // is expected and is not offered at all.
    fs::create_symlink(c.earlier / "saves" / "slot1.sav", c.earlier / "saves" / "alias.sav");
    put(c.earlier / "mods" / "a.txt", "aaa");
    put(c.earlier / "settings.toml", "1234567");
    put(c.earlier / "input" / "discs" / "SLUS-09921" / "disc.cue", "cue");
    fs::create_symlink(c.earlier / "settings.toml", c.earlier / "keybinds.ini");
    put(c.earlier / "unrelated.txt", "zz");
    const EarlierFound found = look_at_earlier_copy(c.earlier, c.program, c.data, {&kDisc, 1});
    // The order is neither alphabetical nor the order of creation above. unrelated.txt is left
    // out, and the disc folder is named by its own path, not as the whole of input.
    EXPECT_EQ(item_texts(found), (std::vector<std::string>{"settings.toml", "saves", "mods", "input/discs/SLUS-09921"}));
    // Settings 7, saves 100 + 20, mods 3 and the cue 3 make 133. Following alias.sav would have
    // added another 100.
    EXPECT_EQ(found.bytes, 7u + 120u + 3u + 3u);
}

TEST(EarlierCopy, MouseAimComesOnlyWhenItDiffersAndDiscFilesOnlyWithoutAnInstalledDisc) {
    Copies c;
    put(c.earlier / "mouse-aim.ini", "speed=2\n");
    // The same bytes as in the earlier copy, so bringing the file would change nothing and it is
    // not offered.
    put(c.program / "mouse-aim.ini", "speed=2\n");
    put(c.earlier / "input" / "Vantorque (USA).cue", "cue");
    put(c.earlier / "input" / "Vantorque (USA).bin", "bin");
    put(c.earlier / "input" / "discs" / "SLUS-09921" / "disc.bin", "raw");
    put(c.earlier / "launcher.ini", "x=1\n");
    EXPECT_EQ(item_texts(look_at_earlier_copy(c.earlier, c.program, c.data, {&kDisc, 1})),
              (std::vector<std::string>{"launcher.ini", "input/Vantorque (USA).cue", "input/Vantorque (USA).bin",
                                        "input/discs/SLUS-09921"}));

    // One character now differs, which is enough for the file to be offered.
    put(c.program / "mouse-aim.ini", "speed=3\n");
    // A disc under this copy's data folder makes all three input entries drop out, the loose cue
    // and bin as well as the disc's folder.
    put(c.data / "input" / "discs" / "SLUS-09921" / "disc.cue", "cue");
    EXPECT_EQ(item_texts(look_at_earlier_copy(c.earlier, c.program, c.data, {&kDisc, 1})),
              (std::vector<std::string>{"launcher.ini", "mouse-aim.ini"}));
}

TEST(EarlierCopy, IsWithinGoesByIdentity) {
    Copies c;
    fs::create_directory_symlink(c.program, c.root / "alias");
    // The last two parts do not exist, so the answer has to rest on the part that does: alias,
    // which is the program folder under another name.
    EXPECT_TRUE(is_within(c.root / "alias" / "not-yet" / "x", c.program));
    EXPECT_TRUE(is_within(c.program, c.program));
    EXPECT_FALSE(is_within(c.data, c.program));
    // The relation goes one way. Refusing a folder that lies around this copy's own takes the
    // question with the two paths swapped.
    EXPECT_FALSE(is_within(c.root, c.program));
}

}  // namespace
