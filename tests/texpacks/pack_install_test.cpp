// Installing a pack from folders the tests build: which folder the search finds (names,
// texture-pack.toml, depth, links, the folders it never enters, its entry limit), the
// picture checks, every refusal's message with and without its prefix, and the path and
// status line of a success. The manifest fuzz entry holds over its seeds.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <toml.hpp>

#include "image_fixture.h"
#include "key_fixtures.h"
#include "seed_variants.h"
#include "temp_dir.h"
#include "texpacks/pack_install.h"

// Builds pack folders in a temporary directory, installs from them and compares the returned flag,
// path and message with exact expectations. Most cases live in one table, where a function creates
// the folders, a path says what is selected and the last columns say what should come back. Each
// case gets a directory of its own, so no case sees another's files. Separate tests cover the
// entry limit, the buffer sizes, a file system error, the normalising of identifiers and the fuzz
// function declared here.
bool fuzz_pack_manifest(const uint8_t* data, size_t size);

namespace {

using namespace texpack_test;
namespace fs = std::filesystem;

// Contains a hyphen on purpose: folder names and manifests below spell the same identifier in
// other ways and still have to match.
const std::string kGame = "ABCD-12345";
const std::string kRegion = upload_file_name(0xA1, 64, 32);  // a 64 x 32 region
// Hash and size differ from the region's, so the two names are distinct keys and a complete pack
// counts two images.
const std::string kSmall = upload_file_name(0xA2, 4, 4);
// The target is printed as the caller spelled it, not in its normalised form.
const std::string kInstalled2 =
    "Installed - 2 validated images; target ABCD-12345. Asset coverage depends on the pack.";
const std::string kNoTarget = "Not installed - Incompatible or unidentified pack: no target for ABCD-12345. Select "
                              "a matching game-ID folder or a pack declaring game_ids in texture-pack.toml.";

struct Result {
    int ok;
    std::string path, message;
};

// Calls the installer with buffers of the given sizes and turns them into strings. Both are read
// up to a terminating NUL, so the installer has to write one into the message on refusals as well.
// The 'x' filling makes leftover bytes visible in a comparison.
Result install(const fs::path& folder, const std::string& game = kGame, size_t path_size = 4096,
               size_t message_size = 1024) {
    std::vector<char> path(path_size + 1, 'x'), message(message_size + 1, 'x');
    Result r;
    // A path size of 0 also passes a null pointer, so this case covers a caller without any path
    // buffer.
    r.ok = texpack_install_from_folder(folder.c_str(), game.c_str(), path_size ? path.data() : nullptr, path_size,
                                       message.data(), message_size);
    r.path = path_size ? path.data() : "";
    r.message = message.data();
    return r;
}

// One temporary directory per object. The root is initialised from the directory, so the directory
// has to be declared first.
struct Folders {
    vt_test::TempDir dir;
    fs::path root = dir.path();

    // A pack at `relative`: a 128 x 64 picture for the 64 x 32 region and a 4 x 4 one.
    void pack(const fs::path& relative) const {
        // Twice the region on both axes, a whole and equal scale, which the installer accepts.
        write_file(root / relative / "replacements" / kRegion, png_of(pattern(128, 64)));
        // The contents are WebP although the name ends in .png, and the pack still installs: the
        // extension does not have to agree with the format. The subfolder shows that replacements
        // are searched below their top level.
        write_file(root / relative / "replacements/sub" / kSmall, lossless_webp_of(pattern(4, 4)));
    }
    void file(const fs::path& relative, const std::string& text) const {
        write_file(root / relative, Bytes(text.begin(), text.end()));
    }
};

// What toml11 itself says of the file.
std::string toml_error(const fs::path& manifest) {
    // Repeats the two steps that can throw, the parse and the lookup of game_ids as a list of
    // strings. The expected text then follows the toml11 in use and is not copied into the test.
    try {
        const toml::value root = toml::parse(manifest.string());
        (void)toml::find<std::vector<std::string>>(root, "game_ids");
    } catch (const std::exception& e) {
        return e.what();
    }
    // Matches no message of the installer, so a manifest that unexpectedly parses makes its case
    // fail.
    return "no error";
}

TEST(PackInstall, FoldersInstallOrGiveTheirMessage) {
    const std::string unlinked = "Not installed - Linked replacement files are not supported.";
    // One row of the table. An empty installed path stands for a refusal, from which the loop
    // derives both the flag and the empty returned path.
    struct Case {
        const char* name;
        std::function<void(const Folders&)> build;
        // Relative to the case's root, except that an empty path is passed on as empty.
        fs::path selected;
        std::string message;  // what toml11 says is appended where the text ends in "toml:"
        fs::path installed;   // below the root; empty when refused
        std::string game = kGame;
    };
    // Rows vary one thing around a pack that would otherwise install. For the depth limit, the
    // selected folder's direct children are depth 0: "a/0/1/2/" plus the game is depth 3 and is
    // found, and one folder deeper is not.
    const Case cases[] = {
        {"the pack folder itself", [](const Folders& f) { f.pack(kGame); }, kGame, kInstalled2, kGame},
        {"its replacements folder installs the pack", [](const Folders& f) { f.pack(kGame); },
         fs::path(kGame) / "replacements", kInstalled2, kGame},
        {"a folder above the pack", [](const Folders& f) { f.pack("packs/" + kGame); }, "packs", kInstalled2,
         "packs/" + kGame},
        {"the name compared without punctuation or case",
         [](const Folders& f) { f.pack("abcd-123.45"); }, "abcd-123.45",
         "Installed - 2 validated images; target ABCD_123.45. Asset coverage depends on the pack.", "abcd-123.45",
         "ABCD_123.45"},
        {"a manifest without the game refuses a matching name",
         [](const Folders& f) {
             // The folder's name matches the target once normalised, yet the manifest lists
             // another game and wins. A name counts only where no manifest speaks for the pack.
             f.pack("abcd-123.45");
             f.file("abcd-123.45/texture-pack.toml", "game_ids = [\"OTHER-1\"]\n");
         },
         "abcd-123.45",
         "Not installed - Incompatible or unidentified pack: no target for ABCD_123.45. Select a matching "
         "game-ID folder or a pack declaring game_ids in texture-pack.toml.",
         "", "ABCD_123.45"},
        {"a manifest naming the game", [](const Folders& f) {
             // The folder's name does not match, so the manifest alone decides. Its second entry,
             // abcd_12345, normalises to ABCD12345 and is enough.
             f.pack("mine");
             f.file("mine/texture-pack.toml", "title = \"x\"\ngame_ids = [\"WXYZ-1\", \"abcd_12345\"]\n");
         },
         "mine", kInstalled2, "mine"},
        {"a folder named texture-pack.toml is no manifest", [](const Folders& f) {
             // Since it is a directory it is not parsed, and the folder's name decides as if there
             // were no manifest.
             f.pack(kGame);
             fs::create_directories(f.root / kGame / "texture-pack.toml");
         },
         kGame, kInstalled2, kGame},
        {"a manifest without game_ids", [](const Folders& f) {
             // A manifest that is present must have the key. A matching folder name does not make
             // up for it.
             f.pack(kGame);
             f.file(kGame + "/texture-pack.toml", "title = \"x\"\n");
         },
         kGame, "Not installed - toml:", ""},
        {"game_ids of the wrong type", [](const Folders& f) {
             // A single string is not accepted in place of a list, even when it names the right
             // game.
             f.pack(kGame);
             f.file(kGame + "/texture-pack.toml", "game_ids = \"ABCD-12345\"\n");
         },
         kGame, "Not installed - toml:", ""},
        {"a malformed manifest beside a matching pack", [](const Folders& f) {
             // An unreadable manifest stops the whole search, although another folder matches.
             // Which pack was meant cannot be known while one candidate is unclear.
             f.pack("all/" + kGame);
             f.pack("all/broken");
             f.file("all/broken/texture-pack.toml", "game_ids = [\n");
         },
         "all", "Not installed - toml:", ""},
        {"a malformed manifest without a replacements folder is not read", [](const Folders& f) {
             // Without a replacements folder it is no candidate, so the same broken text does no
             // harm.
             f.pack("all/" + kGame);
             f.file("all/other/texture-pack.toml", "game_ids = [\n");
         },
         "all", kInstalled2, "all/" + kGame},
        {"two matching packs", [](const Folders& f) {
             // Both names normalise to ABCD12345. The installer refuses and does not pick one.
             f.pack("all/" + kGame);
             f.pack("all/abcd12345");
         },
         "all", "Not installed - Several compatible packs found; select the desired pack folder.", ""},
        {"one of two matching packs selected", [](const Folders& f) {
             f.pack("all/" + kGame);
             f.pack("all/abcd12345");
         },
         "all/abcd12345", kInstalled2, "all/abcd12345"},
        {"a pack at depth 3", [](const Folders& f) { f.pack("a/0/1/2/" + kGame); }, "a", kInstalled2,
         "a/0/1/2/" + kGame},
        {"a pack at depth 4", [](const Folders& f) { f.pack("a/0/1/2/3/" + kGame); }, "a", kNoTarget, ""},
        {"a pack inside dumps", [](const Folders& f) { f.pack("top/dumps/" + kGame); }, "top", kNoTarget, ""},
        {"a pack inside replacements", [](const Folders& f) { f.pack("top/replacements/" + kGame); }, "top",
         kNoTarget, ""},
        {"a link to a pack folder", [](const Folders& f) {
             // The real pack lies outside the selected folder, so the link is the one way to reach
             // it, and the search does not follow it.
             f.pack("elsewhere/" + kGame);
             fs::create_directories(f.root / "top");
             fs::create_directory_symlink(f.root / "elsewhere" / kGame, f.root / "top" / kGame);
         },
         "top", kNoTarget, ""},
        {"nothing selected", [](const Folders&) {}, "", "No texture pack installed", ""},
        {"a folder that is not there", [](const Folders&) {}, "gone",
         "No texture pack installed - selected folder is missing.", ""},
        {"a file selected", [](const Folders& f) { f.file("file", "x"); }, "file",
         "No texture pack installed - selected folder is missing.", ""},
        {"only a text file in replacements", [](const Folders& f) { f.file(kGame + "/replacements/readme.txt", "hi"); },
         kGame, "No texture pack installed", ""},
        {"a picture at scale 2 by 1.5", [](const Folders& f) {
             // The region is 64 x 32, so the scales are 128 / 64 = 2 and 96 / 32 = 3. Both axes
             // must have the same scale.
             write_file(f.root / kGame / "replacements" / kRegion, png_of(pattern(128, 96)));
         },
         kGame, "Not installed - Replacement image has an incompatible scale: " + kRegion, ""},
        {"a picture at scale 1.5", [](const Folders& f) {
             // 96 / 64 and 48 / 32 are both 1.5: equal, but not a whole number.
             write_file(f.root / kGame / "replacements" / kRegion, png_of(pattern(96, 48)));
         },
         kGame, "Not installed - Replacement image has an incompatible scale: " + kRegion, ""},
        {"a zero-byte picture", [](const Folders& f) { f.file(kGame + "/replacements/" + kSmall, ""); }, kGame,
         "Not installed - Replacement image exceeds installer limits.", ""},
        {"a linked picture", [](const Folders& f) {
             // The link has a valid key name and points to a valid picture, so being a link is the
             // sole ground for refusal.
             f.pack(kGame);
             fs::create_symlink(f.root / kGame / "replacements" / kRegion,
                                f.root / kGame / "replacements" / upload_file_name(0xA3, 64, 32));
         },
         kGame, unlinked, ""},
        {"a linked folder in replacements", [](const Folders& f) {
             f.pack(kGame);
             fs::create_directory_symlink(f.root / kGame / "replacements/sub", f.root / kGame / "replacements/again");
         },
         kGame, unlinked, ""},
        {"a picture without a key name", [](const Folders& f) {
             // The picture itself is sound, but its name yields no key. One such file refuses the
             // whole pack and is not skipped.
             f.pack(kGame);
             write_file(f.root / kGame / "replacements/cover.png", png_of(pattern(4, 4)));
         },
         kGame, "Not installed - Invalid replacement filename: cover.png", ""},
        {"text named as a picture", [](const Folders& f) { f.file(kGame + "/replacements/" + kSmall, "junk"); },
         kGame, "Not installed - Invalid image " + kSmall + ": texture image must be PNG, JPEG, or WebP", ""},
        {"an animated picture", [](const Folders& f) {
             write_file(f.root / kGame / "replacements" / upload_file_name(0xA4, 8, 8, ".webp"), animated_webp(8, 8));
         },
         kGame,
         "Not installed - Invalid image " + upload_file_name(0xA4, 8, 8, ".webp") +
             ": animated WebP texture images are unsupported",
         ""},
        {"two files of one name", [](const Folders& f) {
             // The same name in sub and in other stands for the same key. Subfolders only sort the
             // files and do not tell them apart.
             f.pack(kGame);
             write_file(f.root / kGame / "replacements/other" / kSmall, png_of(pattern(4, 4)));
         },
         kGame, "Not installed - Ambiguous replacement names.", ""},
        {"a file the pack reports", [](const Folders& f) {
             // The key in the name is valid, so the extension is what the message is about.
             f.pack(kGame);
             f.file(kGame + "/replacements/" + upload_file_name(0xA5, 4, 4, ".bmp"), "BM");
         },
         kGame, "Not installed - unsupported replacement image format", ""},
        {"an alias adds an entry without a picture", [](const Folders& f) {
             // The alias gives a third key the picture of the second. That makes three
             // replacements for two image files, and the installer requires the counts to be
             // equal.
             f.pack(kGame);
             f.file(kGame + "/config.yaml", "Aliases:\n  " + upload_file_name(0xA6, 4, 4, "") + ": sub/" + kSmall +
                                                "\n");
         },
         kGame, "Not installed - Incomplete or aliased pack: replacement/image counts differ.", ""},
    };
    for (const Case& c : cases) {
        Folders f;
        c.build(f);
        // Joining the root with an empty path would give the root itself, and the case with
        // nothing selected would test something else.
        const fs::path selected = c.selected.empty() ? fs::path() : f.root / c.selected;
        const Result r = install(selected, c.game);
        std::string expected = c.message;
        // Rows ending in this marker take their text from toml11. Each of them builds exactly one
        // manifest, so whichever the walk finds is the right one.
        if (expected.ends_with("toml:")) {
            for (const auto& e : fs::recursive_directory_iterator(f.root))
                if (e.path().filename() == "texture-pack.toml") expected = "Not installed - " + toml_error(e.path());
        }
        EXPECT_EQ(r.message, expected) << c.name;
        EXPECT_EQ(r.ok, c.installed.empty() ? 0 : 1) << c.name;
        // The path is that of the pack folder even when its replacements folder or a folder above
        // it was selected.
        EXPECT_EQ(r.path, c.installed.empty() ? "" : (f.root / c.installed).lexically_normal().string()) << c.name;
    }
}

TEST(PackInstall, TheSearchStopsAtItsEntryLimit) {
    // The pack folder and its replacements folder are two of the entries visited.
    for (const int files : {4093, 4094}) {
        Folders f;
        f.pack("top/" + kGame);
        // Empty files in a folder beside the pack, there only to be counted. The pictures inside
        // replacements do not count towards the limit.
        for (int i = 0; i < files; ++i) f.file("top/many/" + std::to_string(i), "");
        // Selects the folder above the pack, since the search has to walk through the entries for
        // the limit to matter.
        const Result r = install(f.root / "top");
        // The entries: the files, their folder, the pack folder and its replacements.
        if (files + 3 <= 4096) {
            // 4093 files and 3 folders make 4096 entries, which is still allowed; with 4094 files
            // the count is 4097 and the search gives up.
            EXPECT_EQ(r.message, kInstalled2) << files;
        } else {
            EXPECT_EQ(r.message, "Not installed - Folder scan limit reached; select the pack folder itself.") << files;
        }
    }
}

TEST(PackInstall, BuffersBoundWhatIsWritten) {
    Folders f;
    f.pack(kGame);
    const std::string path = (f.root / kGame).string();
    // The smallest size that works: the path's characters plus the terminating NUL.
    Result r = install(f.root / kGame, kGame, path.size() + 1);
    EXPECT_EQ(r.ok, 1);
    EXPECT_EQ(r.path, path);
    // One byte too few, then no buffer at all. Both are refusals and not shortened paths, since a
    // cut path would name another folder.
    for (size_t size : {path.size(), size_t(0)}) {
        r = install(f.root / kGame, kGame, size);
        EXPECT_EQ(r.ok, 0) << size;
        EXPECT_EQ(r.message, "Not installed - Selected path is too long.") << size;
        EXPECT_EQ(r.path, "") << size;
    }
    // Twelve bytes hold eleven characters and the NUL. Unlike the path, the message may be cut,
    // and the install still succeeds.
    r = install(f.root / kGame, kGame, 4096, 12);
    EXPECT_EQ(r.ok, 1);
    EXPECT_EQ(r.message, "Installed -");
    char untouched[4] = "abc";
    // No folder and no message buffer. The call must cope with both nulls and still empty the path
    // buffer, so that a caller never reads an old path after a failure.
    EXPECT_EQ(texpack_install_from_folder(nullptr, kGame.c_str(), untouched, sizeof untouched, nullptr, 0), 0);
    EXPECT_STREQ(untouched, "");
}

TEST(PackInstall, AFolderThatCannotBeLookedAtIsAnError) {
    Folders f;
    // A name of 300 bytes is longer than common file systems allow, usually 255, so looking it up
    // fails with an error. That is reported apart from a folder that is merely missing.
    const Result r = install(f.root / std::string(300, 'n'));
    EXPECT_EQ(r.ok, 0);
    EXPECT_TRUE(r.message.starts_with("Not installed - ")) << r.message;
    // Looks for the system's own text inside the message, as the words around it are not fixed
    // here.
    EXPECT_NE(r.message.find(std::strerror(ENAMETOOLONG)), std::string::npos) << r.message;
}

TEST(PackInstall, IdentifiersKeepOnlyLettersAndDigits) {
    EXPECT_EQ(texpack_normalise_game_id("ABCD-12345"), "ABCD12345");
    EXPECT_EQ(texpack_normalise_game_id("abcd_123.45"), "ABCD12345");
    // The two bytes C3 A9 encode one accented letter in UTF-8. Only ASCII letters and digits are
    // kept, so both bytes go, together with the spaces and the tab.
    EXPECT_EQ(texpack_normalise_game_id(" a\xC3\xA9z\t9 "), "AZ9");
    EXPECT_EQ(texpack_normalise_game_id(""), "");
}

TEST(PackInstall, ManifestFuzzEntryHoldsOverItsSeeds) {
    // Besides 00 and FF the list holds a quote and an opening bracket, both of which carry meaning
    // in TOML.
    texpack_test::expect_holds_over_seeds("pack_manifest", fuzz_pack_manifest, {0x00, 0xFF, '"', '['}, 64);
}

}  // namespace
