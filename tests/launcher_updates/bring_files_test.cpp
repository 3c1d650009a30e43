// Bringing an earlier copy's files over: staging undone whole on cancel and on a full
// disc, names made free within one second, what is displaced kept under replaced-T, and a
// move failing while placing naming where everything is.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "files.h"
#include "launcher/migration/bring_files.h"
#include "migration_fixture.h"

using namespace vantorque::launcher;
using namespace migration_test;

namespace {

// Fixed rather than taken from the clock, so a test can spell out the names it expects: staging is
// ".bring-" and the displaced files' folder "replaced-", each followed by this stamp. Two brings
// with it behave like two within one second.
const std::string kStamp = "20261228-034700";

// Looks afresh on each call, so files put between two brings are seen by the second. The disc list
// is given as a pointer and a count of one.
EarlierFound look(const Copies& c) { return look_at_earlier_copy(c.earlier, c.program, c.data, {&kDisc, 1}); }

// An empty result means the bring went through. The look runs inside the try as well, so a refused
// folder would come back as text just like a failed copy.
std::string bring_error(const Copies& c, const std::atomic<bool>& cancel, const CopyProgress& progress = {}) {
    try {
        bring_earlier_files(look(c), c.data, kStamp, cancel, progress);
        return "";
    } catch (const std::exception& error) {
        return error.what();
    }
}

// Runs the bring in a forked child (prepared by `setup`) and gives back its error text.
std::string bring_error_in_child(const Copies& c, void (*setup)(const Copies&)) {
    // The child works on its own copy of memory, so its error text can reach the parent only
    // through this pipe. Forking keeps what `setup` does to the process, such as a file size limit
    // or dropped privileges, away from the tests that follow.
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        setup(c);
        std::atomic<bool> cancel{false};
        const std::string text = bring_error(c, cancel);
        const ssize_t written = ::write(fds[1], text.data(), text.size());
        // _exit leaves at once, with no destructors and no exit handlers: the child neither runs
        // the remaining tests nor destroys its copy of `c`, whose folders the parent still needs.
        // Status 0 is given only when the whole text went into the pipe.
        _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    ::close(fds[1]);
    std::string text;
    char chunk[512];
    // The loop ends when read returns 0, which happens only once every write end is closed. That
    // is why the parent closes its own first. Reading before waitpid also keeps the child from
    // blocking on a full pipe while the parent waits for it.
    for (ssize_t n; (n = ::read(fds[0], chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal or stopped by a short write is reported here, yet the text read
    // so far is still returned for the caller to compare.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return text;
}

// Goes by the start of the name, so a staging folder with a "-2" at its end is found too. Only
// direct entries of `data` are looked at.
bool has_bring_folder(const fs::path& data) {
    for (const std::string& name : vt_test::names_in(data.string()))
        if (name.starts_with(".bring-")) return true;
    return false;
}

TEST(BringFiles, CancelAndAFullDiscUndoTheStagingWhole) {
    Copies c;
    // One whole chunk and 1000 bytes more: the copy needs a second step, so a cancel after the
    // first one lands in the middle of a file.
    put(c.earlier / "saves" / "big.sav", std::string(kCopyChunkBytes + 1000, 'b'));
    put(c.data / "saves" / "mine.sav", "mine");
    std::atomic<bool> cancel{false};
    unsigned calls = 0;
    // Cancels from inside the progress call, so the moment is exact and needs no second thread.
    // Total counts the bytes of the whole bring, here one file.
    const CopyProgress cancel_after_first = [&](uint64_t done, uint64_t total) {
        EXPECT_EQ(done, kCopyChunkBytes);
        EXPECT_EQ(total, kCopyChunkBytes + 1000);
        ++calls;
        cancel = true;
    };
    EXPECT_EQ(bring_error(c, cancel, cancel_after_first), "Cancelled\nNothing was brought over");
    // A single call shows that the flag was heeded before the last 1000 bytes were reported.
    EXPECT_EQ(calls, 1u);
    EXPECT_FALSE(has_bring_folder(c.data));
    // Neither a whole nor a partial big.sav may show up beside the player's own file, since
    // nothing is placed until staging is complete.
    EXPECT_EQ(vt_test::names_in((c.data / "saves").string()), std::set<std::string>{"mine.sav"});

    // A file size limit stands in for a full disc. Without ignoring SIGXFSZ the first write over
    // the limit would kill the child; ignored, the write fails and the error can be reported. The
    // lambda captures nothing because `setup` is a plain function pointer.
    const std::string full = bring_error_in_child(c, [](const Copies&) {
        ::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit are both 1,048,576 bytes for each file, so big.sav has to be larger
        // than that for the write to fail. A lowered hard limit cannot be raised again without
        // privilege, one more reason to set it in the child.
        const rlimit limit{1 << 20, 1 << 20};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    // The path is the one in staging, not the final one. It has no "-2" although the cancelled
    // bring used the same stamp, so that bring had freed the name.
    EXPECT_EQ(full, "Cannot write " + (c.data / (".bring-" + kStamp) / "saves" / "big.sav").string() +
                        "\nIs the disc full?");
    EXPECT_FALSE(has_bring_folder(c.data));
}

TEST(BringFiles, WhatIsDisplacedIsKeptAndFoldersMergeFileByFile) {
    Copies c;
    put(c.earlier / "settings.toml", "old settings");
    // The three saves cover the cases of a merge: both.sav is on both sides, only-earlier.sav is
    // new to this copy, and only-here.sav is known to this copy alone.
    put(c.earlier / "saves" / "both.sav", "earlier both");
    put(c.earlier / "saves" / "deep" / "only-earlier.sav", "earlier only");
    fs::create_symlink(c.earlier / "settings.toml", c.earlier / "saves" / "link.sav");
    put(c.data / "settings.toml", "new settings");
    put(c.data / "saves" / "both.sav", "this both");
    put(c.data / "saves" / "only-here.sav", "here only");

    std::atomic<bool> cancel{false};
    const EarlierBrought first = bring_earlier_files(look(c), c.data, kStamp, cancel, {});
    const fs::path replaced = c.data / "backups" / ("replaced-" + kStamp);
    // The paths are the items brought, not the single files: "saves" stands once although two
    // files came over in it.
    EXPECT_EQ(first.paths, (std::vector<fs::path>{"settings.toml", "saves"}));
    EXPECT_EQ(first.replaced, replaced);
    EXPECT_EQ(vt_test::read_file((c.data / "settings.toml").string()), "old settings");
    EXPECT_EQ(vt_test::read_file((replaced / "settings.toml").string()), "new settings");
    EXPECT_EQ(vt_test::read_file((c.data / "saves" / "both.sav").string()), "earlier both");
    EXPECT_EQ(vt_test::read_file((replaced / "saves" / "both.sav").string()), "this both");
    EXPECT_EQ(vt_test::read_file((c.data / "saves" / "only-here.sav").string()), "here only");
    EXPECT_EQ(vt_test::read_file((c.data / "saves" / "deep" / "only-earlier.sav").string()), "earlier only");
    // Only the file that had to give way is kept. A swap of the whole saves folder would have put
    // only-here.sav here too.
    EXPECT_EQ(vt_test::names_in((replaced / "saves").string()), std::set<std::string>{"both.sav"});
    // The link inside saves is passed over, neither copied as a link nor followed to the settings
    // file.
    EXPECT_FALSE(entry_exists(c.data / "saves" / "link.sav"));
    EXPECT_FALSE(has_bring_folder(c.data));

    // Within the same second the names are made free.
    const EarlierBrought second = bring_earlier_files(look(c), c.data, kStamp, cancel, {});
    fs::path second_replaced = replaced;
    // += joins the characters without a separator, giving a sibling name ending in "-2"; the /
    // operator would have named a folder inside the first one.
    second_replaced += "-2";
    // The second look finds the same items, so a bring copies and leaves the earlier copy as it
    // was. Files are displaced again, and the first folder already holds the plain name.
    EXPECT_EQ(second.replaced, second_replaced);

    // A blocked staging name: the next free one is used.
    put(c.data / (".bring-" + kStamp), "in the way");
    // The entry in the way is a plain file, which blocks the name just as a folder would.
    EXPECT_EQ(free_path(c.data / (".bring-" + kStamp)), c.data / (".bring-" + kStamp + "-2"));
}

TEST(BringFiles, NothingReplacedMakesNoReplacedFolder) {
    Copies c;
    put(c.earlier / "keybinds.ini", "W=up\n");
    std::atomic<bool> cancel{false};
    const EarlierBrought brought = bring_earlier_files(look(c), c.data, kStamp, cancel, {});
    // An empty path is how the caller learns that nothing was displaced. Not even the parent
    // folder "backups" is made in that case.
    EXPECT_TRUE(brought.replaced.empty());
    EXPECT_FALSE(entry_exists(c.data / "backups"));
    EXPECT_EQ(vt_test::read_file((c.data / "keybinds.ini").string()), "W=up\n");
}

TEST(BringFiles, AMoveFailingWhilePlacingNamesTheStagingAndReplacedFolders) {
    Copies c;
    // settings.toml comes before mods in the order of the items, so it is already placed when the
    // move in mods fails. That gives the half-done state this test is about.
    put(c.earlier / "settings.toml", "old");
    put(c.earlier / "mods" / "a.txt", "earlier a");
    put(c.data / "settings.toml", "new");
    put(c.data / "mods" / "a.txt", "this a");
    const std::string text = bring_error_in_child(c, [](const Copies& copies) {
        // A folder the player cannot change: its file cannot be moved aside.
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(copies.root))
            fs::permissions(entry.path(), fs::perms::all);
        // The recursive walk gives the entries below the root but not the root itself, so it needs
        // its own call.
        fs::permissions(copies.root, fs::perms::all);
        // Moving a file out of a folder takes write permission on that folder, not on the file.
        // With read and search left, a.txt can be found but not moved aside.
        fs::permissions(copies.data / "mods", fs::perms::owner_read | fs::perms::owner_exec |
                                                   fs::perms::group_read | fs::perms::group_exec |
                                                   fs::perms::others_read | fs::perms::others_exec);
        // This comes last, since changing permissions takes ownership or privilege, which may be
        // gone afterwards. It is needed because root is not held back by permission bits.
        vt_test::become_unprivileged();
    });
    // The permissions are on the disc and outlast the child, so write access is given back here;
    // without it an unprivileged user could not remove a.txt from the folder.
    fs::permissions(c.data / "mods", fs::perms::all);
    const fs::path staging = c.data / (".bring-" + kStamp);
    const fs::path replaced = c.data / "backups" / ("replaced-" + kStamp);
    // Only the start and the end of the message are compared; the reason between them is left
    // open.
    const std::string start = "Cannot move " + (c.data / "mods" / "a.txt").string() + " to " +
                              (replaced / "mods" / "a.txt").string() + ": ";
    EXPECT_EQ(text.substr(0, start.size()), start) << text;
    const std::string end = "\nWhat did not come over is in " + staging.string() +
                            ", and the files it took the place of are in " + replaced.string();
    // Fatal on purpose: with a shorter text the subtraction below would wrap around and substr
    // would throw.
    ASSERT_GE(text.size(), end.size());
    EXPECT_EQ(text.substr(text.size() - end.size()), end) << text;
    // What was placed before stays placed; the rest waits in the staging folder.
    EXPECT_EQ(vt_test::read_file((c.data / "settings.toml").string()), "old");
    EXPECT_EQ(vt_test::read_file((staging / "mods" / "a.txt").string()), "earlier a");
}

}  // namespace
