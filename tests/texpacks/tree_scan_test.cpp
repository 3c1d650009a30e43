// Loading replacement-tree packs from folders the tests make: which files become
// entries and in which order, what each problem file reports, where the root, the dumps
// folder and config.yaml are looked for, and the messages that fail a load.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "child_process.h"
#include "files.h"
#include "tree_fixture.h"

namespace fs = std::filesystem;

namespace {

using namespace texpack_test;

// The two names stand for different textures, so a folder holding both yields two entries and no
// ambiguity.
const std::string kC16 = "texupload-C16-00000000000000AB-16x8-0-0-4x4";
const std::string kP4 = "texupload-P4-0000000000000001-0000000000000002-16x8-0-0-4x4-P0-15";

// How often each message stands in the pack's error text.
std::map<std::string, int> message_counts(const ReplacementTreePack& pack) {
    std::map<std::string, int> counts;
    const std::string& text = pack.errors.text;
    // The last message has no separator behind it: find gives npos, min turns that into the text's
    // size, and `at` then lands past the end and stops the loop. "a; b; a" gives a 2 and b 1; an
    // empty text gives an empty map.
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find("; ", at), text.size());
        ++counts[text.substr(at, end - at)];
        at = end + 2;
    }
    return counts;
}

// A path `levels` folders deep below the replacements folder.
fs::path nested(int levels, const std::string& name) {
    // nested(2, "x.png") is replacements/d0/d1/x.png, so `levels` counts the folders between the
    // replacements folder and the file.
    fs::path p = "replacements";
    for (int i = 0; i < levels; ++i) p /= "d" + std::to_string(i);
    return p / name;
}

TEST(TreeScan, FoldersGiveTheirEntriesAndMessages) {
    const char* const nesting = "replacement nesting exceeds 16 levels";
    const char* const format = "unsupported replacement image format";
    const char* const invalid = "invalid or unsupported replacement filename";
    struct Case {
        const char* name;
        std::vector<fs::path> files;
        std::vector<std::string> entries;  // paths below the root, in entry order
        // Counts the names that several files share, not the spare files: three files with one
        // name still make 1. The path that sorts first wins, so -016x8 beats -16x8 because '0'
        // sorts before '1'.
        uint64_t ambiguous;
        // The maps are compared whole, so a message too many fails like a missing one. In the
        // problem case seven files give four messages, which means three files are passed over in
        // silence.
        std::map<std::string, int> messages;
    };
    const Case cases[] = {
        {"hex-case twin: the first by path wins",
         {"replacements/b/texupload-C16-00000000000000ab-16x8-0-0-4x4.PNG", "replacements/a/" + kC16 + ".png"},
         {"replacements/a/" + kC16 + ".png"},
         1,
         {}},
        {"leading zeros and extensions share one name",
         {"replacements/" + kC16 + ".webp", "replacements/texupload-C16-00000000000000AB-016x8-00-0-4x04.jpg",
          "replacements/" + kC16 + ".JPEG"},
         {"replacements/texupload-C16-00000000000000AB-016x8-00-0-4x04.jpg"},
         1,
         {}},
        {"entries in path order",
         {"replacements/z/" + kP4 + ".png", "replacements/a/" + kC16 + ".png"},
         {"replacements/a/" + kC16 + ".png", "replacements/z/" + kP4 + ".png"},
         0,
         {}},
        {"each problem file one message",
         {"replacements/" + kC16 + ".bmp", "replacements/texpage-nothing.txt", "replacements/texupload-bogus.png",
          "replacements/vram-write-0-0-16x16.png", "replacements/TEXUPLOAD-C16-00000000000000AB-16x8-0-0-4x4.png",
          "replacements/notes.png", "replacements/readme.txt"},
         {},
         0,
         {{format, 2}, {invalid, 2}}},
        {"nesting: the 16th level is looked at, not entered",
         {nested(16, kC16 + ".png"), nested(17, kP4 + ".png"), nested(15, "deep.txt")},
         {nested(16, kC16 + ".png").string()},
         0,
         {{nesting, 2}}},
        {"an empty replacements folder", {"replacements/.keep"}, {}, 0, {}},
        {"no replacements folder", {"dumps/" + kC16 + ".png", kC16 + ".png"}, {}, 0, {}},
        {"a replacements file", {"replacements"}, {}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TreeFolder folder;
        // The files are empty, so an entry shows that the scan goes by the name and does not need
        // a picture that decodes.
        for (const fs::path& f : c.files) folder.file(f);
        Scanned s = scan_tree(folder.root.string());
        ASSERT_TRUE(s.pack) << s.error;
        const ReplacementTreePack& pack = *s.pack;
        std::vector<std::string> entries;
        // Entries hold full paths. Taking the temporary root off lets the table spell them out,
        // and the list keeps the pack's order, which is part of what is checked.
        for (const ReplacementEntry& e : pack.table.entries)
            entries.push_back(fs::path(e.path).lexically_relative(folder.root).string());
        EXPECT_EQ(entries, c.entries);
        EXPECT_EQ(pack.table.ambiguous_count, c.ambiguous);
        EXPECT_EQ(message_counts(pack), c.messages) << pack.errors.text;
        // The C view has to agree with the pack's own fields, in the problem cases too: files the
        // scan rejects do not fail the load.
        ReplacementTreeInfo info;
        texpack_replacement_tree_info(s.pack.get(), &info);
        EXPECT_STREQ(info.root, folder.root.c_str());
        EXPECT_EQ(info.entry_count, c.entries.size());
        EXPECT_EQ(info.ambiguous_count, c.ambiguous);
        EXPECT_EQ(info.pack_error_count, pack.errors.count);
        EXPECT_EQ(std::string(info.messages), pack.errors.text);
    }
}

TEST(TreeScan, AFolderNamedReplacementsIsTheTreeOfItsParent) {
    for (const char* spelled : {"replacements", "Replacements", "REPLACEMENTS/"}) {
        SCOPED_TRACE(spelled);
        TreeFolder folder;
        // The folder is made without the slash while the scan gets the spelling with it, so
        // "REPLACEMENTS/" has to lead to a tree named REPLACEMENTS.
        std::string tree = spelled;
        if (tree.back() == '/') tree.pop_back();
        folder.file(tree + "/sub/" + kC16 + ".png");
        // C16 dumps are off unless a config asks for them, so finding the option on proves that
        // this very file was read.
        folder.file("config.yaml", "DumpC16Textures: true\n");
        Scanned s = scan_tree((folder.root / spelled).string());
        ASSERT_TRUE(s.pack) << s.error;
        EXPECT_EQ(s.pack->root, folder.root.string());
        // The folder keeps its own letter case; only the test for its name ignores case.
        EXPECT_EQ(s.pack->replacement_dir, folder.root / tree);
        EXPECT_EQ(s.pack->dumps_dir, folder.root / "dumps");
        EXPECT_EQ(s.pack->table.entries.size(), 1u);
        EXPECT_TRUE(s.pack->options.dump_c16_textures) << "config.yaml is read from the parent";
    }
    // Any other name is the pack root, its replacements folder inside it.
    TreeFolder folder;
    folder.file("pack/replacements/" + kC16 + ".png");
    // The slash at the end is dropped from the root that the pack keeps.
    Scanned s = scan_tree((folder.root / "pack/").string());
    ASSERT_TRUE(s.pack) << s.error;
    EXPECT_EQ(s.pack->root, (folder.root / "pack").string());
    EXPECT_EQ(s.pack->dumps_dir, folder.root / "pack" / "dumps");
    EXPECT_EQ(s.pack->table.entries.size(), 1u);
}

TEST(TreeScan, AMissingRootLoadsEmptyWithItsDefaults) {
    TreeFolder folder;
    // "..." is an ordinary folder name and the ".." behind it cancels it, leaving absent/pack.
    // None of these folders exist, so the path can only be worked out as text.
    Scanned s = scan_tree((folder.root / "absent" / "..." / ".." / "pack").string());
    ASSERT_TRUE(s.pack) << s.error;
    EXPECT_EQ(s.pack->root, (folder.root / "absent" / "pack").string()) << "lexically normal";
    EXPECT_TRUE(s.pack->table.entries.empty());
    EXPECT_EQ(s.pack->errors.count, 0u);
    const ReplacementTreePack& p = *s.pack;
    EXPECT_EQ(p.generation, 1u);
    // With no config.yaml to read, these are the built-in values.
    EXPECT_EQ(p.options.max_hash_cache_vram_usage, 64 * TEXPACK_MIB);
    EXPECT_TRUE(p.options.reduce_palette_range);
    EXPECT_TRUE(p.sources.empty() && p.uploads.empty() && p.pages.empty() && !p.copies_pending);
    // The history is there even when it holds no names, so that pointer is not null in a fresh
    // pack.
    EXPECT_TRUE(p.history && p.history->names.empty());
    EXPECT_EQ(p.writer.thread, nullptr) << "the writer starts with the first dump";
    // The first checkpoint is set ahead of the load time; a pack does not start with one already
    // due.
    EXPECT_GT(p.next_checkpoint_ns, texpack_clock_now());
    // A relative root is taken from the working folder.
    Scanned relative = scan_tree("some/pack");
    ASSERT_TRUE(relative.pack);
    EXPECT_EQ(relative.pack->root, (fs::current_path() / "some/pack").string());
}

TEST(TreeScan, FailuresNameTheirCause) {
    TreeFolder folder;
    folder.file("plain.png", "not a folder");
    folder.folder("looped");
    // The link's relative target is looked up in the link's own folder, where it finds the link
    // again, and so the system reports ELOOP.
    fs::create_symlink("replacements", folder.root / "looped" / "replacements");
    const struct {
        const char* name;
        // A std::string cannot hold a null pointer, so "-" stands for it and is turned back in the
        // loop.
        std::string root;  // "-" for none
        // The system's part of the text is built from the errno value, so the test does not depend
        // on how the C library words it.
        std::string message;
    } cases[] = {
        {"null root", "-", "texture pack root is unset"},
        {"empty root", "", "texture pack root is unset"},
        {"a file as the root", folder.root / "plain.png", "texture pack root is not a directory"},
        {"a replacements folder below a file", folder.root / "plain.png" / "replacements",
         "cannot inspect replacement directory: " + std::error_code(ENOTDIR, std::generic_category()).message()},
        {"a replacements link to itself", folder.root / "looped",
         "cannot inspect replacement directory: " + std::error_code(ELOOP, std::generic_category()).message()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const char* root = c.root == "-" ? nullptr : c.root.c_str();
        // The pointer starts out non-null, so a null afterwards shows that a failed scan clears it
        // and leaves the caller nothing to free.
        ReplacementTreePack sentinel;
        ReplacementTreePack* pack = &sentinel;
        char error[256] = "";
        EXPECT_EQ(texpack_scan_replacements(root, &pack, error, sizeof error), 0);
        EXPECT_EQ(pack, nullptr);
        EXPECT_EQ(std::string(error), c.message);
        // The message is cut to the buffer, and no buffer is fine.
        char small[8] = "xxxxxxx";
        EXPECT_EQ(texpack_scan_replacements(root, &pack, small, sizeof small), 0);
        // Eight bytes hold seven characters and the terminator: "texture pack root is unset"
        // becomes "texture".
        EXPECT_EQ(std::string(small), c.message.substr(0, 7));
        EXPECT_EQ(texpack_scan_replacements(root, &pack, nullptr, 0), 0);
    }
    char error[64] = "";
    // With nowhere to put the pack the call fails under the same message, although this root is a
    // good one.
    EXPECT_EQ(texpack_scan_replacements(folder.root.c_str(), nullptr, error, sizeof error), 0);
    EXPECT_STREQ(error, "texture pack root is unset");
    ReplacementTreeInfo info;
    // Filled with ones first, so the null and the zero below must have been written by the call.
    std::memset(&info, 0xFF, sizeof info);
    texpack_replacement_tree_info(nullptr, &info);
    EXPECT_EQ(info.root, nullptr);
    EXPECT_EQ(info.entry_count, 0u);
    // Neither of these calls has a result to check; they only have to return.
    texpack_replacement_tree_info(nullptr, nullptr);
    texpack_free_replacement_tree(nullptr);
}

TEST(TreeScan, FoldersItMayNotOpenAreSkipped) {
    TreeFolder folder;
    folder.file("replacements/open/" + kC16 + ".png");
    folder.file("replacements/locked/" + kP4 + ".png");
    // Opens up everything first, so that the locked folder is the one thing the unprivileged child
    // cannot read. The iterator does not visit the root itself, hence the separate call after the
    // loop.
    for (const auto& e : fs::recursive_directory_iterator(folder.root))
        fs::permissions(e.path(), fs::perms::all, fs::perm_options::add);
    fs::permissions(folder.root, fs::perms::all, fs::perm_options::add);
    // Has to come after the loop, which would otherwise give the permissions back.
    fs::permissions(folder.root / "replacements" / "locked", fs::perms::none);
    // The superuser opens everything: the scan runs as a player would.
    const auto child = vt_test::run_in_child([&] {
        // A failed gtest check in the child would not reach the parent, so each step has its own
        // exit code: 2 no pack, 3 wrong counts, 4 the wrong entry.
        vt_test::become_unprivileged();
        Scanned s = scan_tree(folder.root.string());
        if (!s.pack) _exit(2);
        // The locked folder leaves no message either; it is skipped in silence.
        if (s.pack->table.entries.size() != 1 || s.pack->errors.count != 0) _exit(3);
        if (fs::path(s.pack->table.entries[0].path).parent_path().filename() != "open") _exit(4);
    });
    EXPECT_EQ(child.exit_code, 0) << child.err;
    // Without its permissions back, only the superuser could list or empty the folder.
    fs::permissions(folder.root / "replacements" / "locked", fs::perms::all);
}

}  // namespace
