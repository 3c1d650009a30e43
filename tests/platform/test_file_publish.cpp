// Publishing without replacing: exclusive creation, the no-replace move on both of its
// roads (the kernel's flag and the link fallback), and a background thread's priority.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "child_process.h"
#include "files.h"
#include "platform/file_publish.h"
#include "platform/file_publish_internal.h"
#include "platform/thread.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

using vt_test::names_in;
using vt_test::read_file;

// Runs the body once on each road of the no-replace move.
template <typename Body>
void on_both_roads(Body body) {
    // The body runs twice, so it must set up its own folder each time. A fatal assertion inside it
    // leaves only the body, and the loop and the reset below still run.
    for (const int link_road : {0, 1}) {
        SCOPED_TRACE(link_road ? "link and unlink" : "renameat2");
        platform_rename_noreplace_force_link(link_road);
        body();
    }
    // The choice of road outlasts the loop, so it is put back for the tests that follow.
    platform_rename_noreplace_force_link(0);
}

TEST(FilePublish, ExclusiveCreationRefusesAnythingAtThePath) {
    vt_test::TempDir dir;
    const std::string fresh = dir.path() + "/fresh";
    int error = -1;
    const int fd = platform_create_exclusive(fresh.c_str(), 0600, &error);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(::write(fd, "abc", 3), 3);
    ::close(fd);
    struct stat st {};
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    // All nine permission bits are compared, so the file must have exactly the mode that was asked
    // for.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    dir.write("file", "kept");
    fs::create_directory(dir.path() + "/folder");
    // A plain existence check follows the link and finds nothing, yet the path is taken. Exclusive
    // creation has to refuse the link itself.
    fs::create_symlink(dir.path() + "/nowhere", dir.path() + "/dangling");
    for (const char* name : {"fresh", "file", "folder", "dangling"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.path() + "/" + name;
        EXPECT_EQ(platform_create_exclusive(path.c_str(), 0600, &error), -1);
        EXPECT_EQ(error, EEXIST);
        EXPECT_EQ(platform_fopen_exclusive(path.c_str(), &error), nullptr);
        EXPECT_EQ(error, EEXIST);
    }
    EXPECT_EQ(read_file(fresh), "abc");
    EXPECT_EQ(read_file(dir.path() + "/file"), "kept");
    EXPECT_FALSE(fs::exists(dir.path() + "/nowhere")) << "nothing is created through a link";
    EXPECT_EQ(platform_create_exclusive(nullptr, 0600, &error), -1);
    EXPECT_EQ(error, EINVAL);
    // Here the parent folder is what is missing, so the error is ENOENT and not EEXIST.
    const std::string missing_folder = dir.path() + "/no/such";
    EXPECT_EQ(platform_fopen_exclusive(missing_folder.c_str(), &error), nullptr);
    EXPECT_EQ(error, ENOENT);

    FILE* stream = platform_fopen_exclusive((dir.path() + "/stream").c_str(), &error);
    ASSERT_NE(stream, nullptr);
    // The carriage return and line feed must come back unchanged, which shows that the stream does
    // not translate line ends.
    std::fputs("bytes\r\n", stream);
    EXPECT_EQ(std::fclose(stream), 0);
    EXPECT_EQ(read_file(dir.path() + "/stream"), "bytes\r\n");
}

TEST(FilePublish, NoReplaceMoveLeavesWhatIsAtTheTarget) {
    on_both_roads([] {
        vt_test::TempDir dir;
        const std::string from = dir.write("from", "new");
        const std::string to = dir.path() + "/to";
        ASSERT_EQ(platform_rename_noreplace(from.c_str(), to.c_str()), 0);
        EXPECT_EQ(read_file(to), "new");
        EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"to"});

        // Another writer was first: its file, folder or link stays, and so does ours.
        dir.write("taken", "first");
        fs::create_directory(dir.path() + "/folder");
        fs::create_symlink(dir.path() + "/nowhere", dir.path() + "/dangling");
        for (const char* name : {"taken", "folder", "dangling"}) {
            SCOPED_TRACE(name);
            // Written again for each of the three targets. A refused move must leave it under its
            // own name with its bytes intact.
            const std::string second = dir.write("second", "second");
            const std::string target = dir.path() + "/" + name;
            // An ordinary rename would replace the file and the dangling link, and would report
            // the folder with another error. Here all three must give EEXIST.
            EXPECT_EQ(platform_rename_noreplace(second.c_str(), target.c_str()), EEXIST);
            EXPECT_EQ(read_file(second), "second");
        }
        EXPECT_EQ(read_file(dir.path() + "/taken"), "first");
        EXPECT_TRUE(fs::is_directory(dir.path() + "/folder"));
        EXPECT_TRUE(fs::is_symlink(dir.path() + "/dangling"));
        EXPECT_FALSE(fs::exists(dir.path() + "/nowhere"));

        const std::string gone = dir.path() + "/gone";
        // The target name is free, so ENOENT can only be about the source.
        EXPECT_EQ(platform_rename_noreplace(gone.c_str(), (dir.path() + "/elsewhere").c_str()), ENOENT);
        EXPECT_EQ(platform_rename_noreplace(nullptr, to.c_str()), EINVAL);
    });
}

TEST(FilePublish, RacingWritersOfOneNameLeaveOneWholeFile) {
    on_both_roads([] {
        vt_test::TempDir dir;
        const std::string target = dir.path() + "/picture.png";
        // Twenty rounds give the four writers repeated chances to collide. The target is removed
        // at the end of each round, so the next one starts with a free name.
        for (int round = 0; round < 20; ++round) {
            std::atomic<int> published{0}, refused{0};
            std::vector<std::thread> writers;
            for (int w = 0; w < 4; ++w)
                writers.emplace_back([&, w] {
                    // Gives every writer of every round its own number from 0 to 79: writer 3 in
                    // round 2 uses 2 * 4 + 3 = 11.
                    const std::string temp = target + ".partial-" + std::to_string(round * 4 + w);
                    int error = 0;
                    FILE* f = platform_fopen_exclusive(temp.c_str(), &error);
                    if (!f) return;
                    // Each writer fills its file with a single letter, 'a' to 'd', so a mix of two
                    // writers could be seen in the bytes.
                    std::fputs(std::string(4096, char('a' + w)).c_str(), f);
                    std::fclose(f);
                    const int moved = platform_rename_noreplace(temp.c_str(), target.c_str());
                    (moved == 0 ? published : refused)++;
                    // The winner's temporary name disappears with the move, while a loser has to
                    // delete its own. That is why only the picture is left in the folder.
                    if (moved != 0) ::unlink(temp.c_str());
                });
            // The threads use this round's counters by reference, so they must all have ended
            // before the counts are read.
            for (auto& t : writers) t.join();
            EXPECT_EQ(published.load(), 1);
            EXPECT_EQ(refused.load(), 3);
            const std::string bytes = read_file(target);
            ASSERT_EQ(bytes.size(), 4096u);
            // Any of the four may win, so the first byte decides which letter the whole file must
            // consist of.
            EXPECT_EQ(bytes, std::string(4096, bytes[0]));
            EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"picture.png"});
            fs::remove(target);
        }
    });
}

// Linux keeps a nice value for each thread, and the thread id selects the calling one.
int own_nice() { return getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid))); }

// Lowers a new thread and returns the nice value that thread then sees for itself. The new thread
// writes into seen on this function's stack, so the join must come before seen is read and before
// the function returns. result starts at -1, so a thread that never ran its body would fail the
// check.
int nice_of_lowered_thread() {
    struct Seen {
        int result = -1, nice = 0;
    } seen;
    platform_thread* t = platform_thread_start(
        [](void* arg) {
            auto* s = static_cast<Seen*>(arg);
            s->result = platform_thread_lower_priority();
            s->nice = own_nice();
        },
        &seen, nullptr);
    platform_thread_join(t);
    EXPECT_EQ(seen.result, 0);
    return seen.nice;
}

TEST(FilePublish, ALoweredThreadRunsOneNiceStepBelowItsCreator) {
    const int before = own_nice();
    // A creator at 0 gives 1, and one already at 19 gives 19.
    EXPECT_EQ(nice_of_lowered_thread(), std::min(before + 1, 19));
    EXPECT_EQ(own_nice(), before) << "the creator keeps its own priority";
    // At the bottom already, the thread stays there.
    const auto child = vt_test::run_in_child([] {
        // Done in a child because a process without privileges cannot raise its priority again,
        // and later tests would stay at 19. Exit code 2 means the setup failed, 3 that the lowered
        // thread did not read 19.
        if (setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 19) != 0) _exit(2);
        _exit(nice_of_lowered_thread() == 19 ? 0 : 3);
    });
    EXPECT_EQ(child.exit_code, 0);
}

}  // namespace
