// The dump writer: its bounded queue (held up by taking the encoding lock), files it
// leaves alone, the error that ends every later queueing, two writers racing for one
// name, and a thread one priority step below the game's.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "files.h"
#include "tree_fixture.h"

namespace fs = std::filesystem;

namespace {

using namespace texpack_test;
using testing::StartsWith;

// Dumps are queued on a pack's background writer, and the tests check what lands in the dumps
// folder, what the queue holds and which errors come back. To see the queue in a known state, a
// test takes the encoding lock, which stops the writer inside its first job. It then queues more
// from a second thread, waits for the expected state and releases the lock. A drain follows before
// files are compared: it gives 1 when all went well and -1 with a message on failure. Names are
// built from a number, so a file can be matched to its image.
std::string name_of(int i) { return "texupload-C16-" + hex16(uint64_t(i)) + "-16x16-0-0-16x16"; }

// Waits (for at most five seconds) until the writer's state passes the test.
template <typename Test>
bool writer_reaches(texpack::DumpWriter& w, Test test) {
    for (int i = 0; i < 5000; ++i) {
        {
            // The test runs with the writer's lock held, so it can read the fields directly but
            // must not take that lock itself. The lock is dropped before the sleep, or the writer
            // could not move on.
            std::lock_guard<std::mutex> hold(w.lock);
            if (test(w)) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Time ran out. Callers assert on the result, so a stuck writer fails the test instead of
    // hanging it here.
    return false;
}

uint64_t queued_bytes(texpack::DumpWriter& w) {
    std::lock_guard<std::mutex> hold(w.lock);
    return w.queued_bytes;
}

// Holds the process-wide encoding lock on a thread of its own until released, so that
// every writer stops before its first PNG.
class EncodingHold {
  public:
    // Construction returns once the helper thread owns the encoding lock, so anything queued
    // afterwards is certain to be held up.
    EncodingHold()
        : thread_([this] {
              std::lock_guard<std::mutex> hold(texpack_dump_encoding_lock());
              std::unique_lock<std::mutex> lock(m_);
              held_ = true;
              cv_.notify_all();
              // Waiting gives up m_ but keeps the encoding lock, which is what holds the writers.
              // Both waits test a flag, so a wakeup that comes early or before the wait does no
              // harm.
              cv_.wait(lock, [&] { return released_; });
          }) {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [&] { return held_; });
    }
    // May be called twice, by the test and again by the destructor; the joinable test makes the
    // second call harmless.
    void release() {
        {
            std::lock_guard<std::mutex> lock(m_);
            released_ = true;
        }
        cv_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    ~EncodingHold() { release(); }

  private:
    std::mutex m_;
    std::condition_variable cv_;
    bool held_ = false, released_ = false;
    // Declared last because members are initialised in order: the thread uses the mutex, the
    // condition variable and both flags as soon as it starts.
    std::thread thread_;
};

bool no_partial_files(const TreeFolder& folder) {
    for (const std::string& name : folder.dumped())
        if (name.find(".partial-") != std::string::npos) return false;
    return true;
}

// The nice values of the process's threads.
std::vector<int> thread_nices() {
    std::vector<int> nices;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        const std::string stat = vt_test::read_file((task.path() / "stat").string());
        // A thread's name stands in parentheses and may itself contain blanks or a parenthesis, so
        // fields are counted from the last closing one.
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 2));
        std::string field;
        // The first field after the name is number 3 of the line. Seventeen reads, i from 0 to 16,
        // therefore end on number 19.
        for (int i = 0; i <= 16 && fields >> field; ++i) {}
        nices.push_back(std::stoi(field));  // the 19th field of the line
    }
    return nices;
}

TEST(DumpWriter, TwentyJobsPassTheEightJobQueue) {
    TreeFolder folder;
    TreePtr pack = folder.pack();
    std::vector<std::shared_ptr<texpack::Image>> images;
    for (int i = 0; i < 20; ++i) images.push_back(counting_image(16, 16, uint8_t(i * 11)));
    // Linux keeps a nice value for each thread, so the id of this thread is asked for, not that of
    // the process.
    const int own = getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)));
    const auto before = thread_nices();
    // Other threads may already run at this value, so the test looks for an increase of one and
    // not for a total.
    const auto lowered_before = std::count(before.begin(), before.end(), own + 1);

    EncodingHold hold;
    std::atomic<int> queued{0};
    // Queueing blocks when the queue is full. On the test's own thread that would be a deadlock,
    // since the lock is released further down.
    std::thread producer([&] {
        for (int i = 0; i < 20; ++i) {
            EXPECT_TRUE(texpack_queue_dump(*pack, name_of(i), images[size_t(i)]));
            ++queued;
        }
    });
    // One job is being written (held at the lock), eight wait, the producer waits too.
    ASSERT_TRUE(
        writer_reaches(pack->writer, [](const texpack::DumpWriter& w) { return w.busy && w.queue.size() == 8; }));
    // Gives the producer time to get past the limit if nothing were stopping it, so that the count
    // of nine means something.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(queued.load(), 9);
    // The job being written still counts: nine images of 16 x 16 x 4 = 1024 bytes make 9216.
    EXPECT_EQ(queued_bytes(pack->writer), 9u * 16 * 16 * 4);
    const auto nices = thread_nices();
    EXPECT_EQ(std::count(nices.begin(), nices.end(), own + 1), lowered_before + 1)
        << "the writer runs one nice step below its creator";
    hold.release();
    producer.join();
    ASSERT_EQ(drain(*pack), 1);
    EXPECT_EQ(queued_bytes(pack->writer), 0u);
    const auto names = folder.dumped();
    EXPECT_EQ(names.size(), 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(reads_back_as(folder.dumps() / (name_of(i) + ".png"), *images[size_t(i)])) << name_of(i);
    ReplacementTreeInfo info;
    texpack_replacement_tree_info(pack.get(), &info);
    EXPECT_EQ(info.dumped_textures, 20u);
}

TEST(DumpWriter, QueuedPixelsStayWithin32MiB) {
    TreeFolder folder;
    TreePtr pack = folder.pack();
    // The largest dump: 4096 x 512 texels, 8 MiB.
    const auto image = counting_image(4096, 512, 3);
    // With 8 MiB an image, one in work and three waiting reach 32 MiB, so bytes stop the producer
    // long before the limit of eight jobs.
    EncodingHold hold;
    std::atomic<int> queued{0};
    std::thread producer([&] {
        for (int i = 0; i < 6; ++i) {
            // All six jobs share one image, yet its size is counted for each of them.
            EXPECT_TRUE(texpack_queue_dump(*pack, name_of(i), image));
            ++queued;
        }
    });
    ASSERT_TRUE(
        writer_reaches(pack->writer, [](const texpack::DumpWriter& w) { return w.busy && w.queue.size() == 3; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(queued.load(), 4);
    EXPECT_EQ(queued_bytes(pack->writer), 32 * TEXPACK_MIB);
    hold.release();
    producer.join();
    ASSERT_EQ(drain(*pack), 1);
    EXPECT_EQ(folder.dumped().size(), 6u);
    EXPECT_TRUE(reads_back_as(folder.dumps() / (name_of(5) + ".png"), *image));
}

TEST(DumpWriter, ADumpsPathThatIsAFileFailsEveryLaterQueueing) {
    const std::string prefix = "cannot create texture dump directory: ";
    TreeFolder folder;
    // A plain file under the folder's name makes creating the directory fail.
    folder.file("dumps", "not a folder");
    TreePtr pack = folder.pack("DumpC16Textures: true\n");
    // Still succeeds, because the failure happens later on the writer's thread.
    EXPECT_TRUE(texpack_queue_dump(*pack, name_of(1), counting_image(16, 16, 1)));
    const std::string error = texpack_wait_dump_writer(pack->writer);
    ASSERT_THAT(error, StartsWith(prefix));
    EXPECT_GT(error.size(), prefix.size()) << "with the system's text";
    // The error stays: queueing, draws and drains all fail with it.
    EXPECT_FALSE(texpack_queue_dump(*pack, name_of(2), counting_image(16, 16, 2)));
    EXPECT_EQ(pack->last_error, error);
    const Vram vram;
    ASSERT_EQ(vram.track(*pack, 0, 0, 16, 16), 1);
    std::string message;
    EXPECT_EQ(note_draw(*pack, page_draw(vram, TEXPACK_MODE_C16, 0, 0, 0, 15, 0, 15), 0, &message), -1);
    EXPECT_EQ(message, error);
    EXPECT_EQ(drain(*pack, &message), -1);
    EXPECT_EQ(message, error);
    ReplacementTreeInfo info;
    texpack_replacement_tree_info(pack.get(), &info);
    // The failed queueing copied the writer's error into last_error, so the same text appears
    // twice.
    EXPECT_EQ(std::string(info.messages), error + "; " + error) << "the last error, then the writer's";
    EXPECT_EQ(vt_test::read_file((folder.root / "dumps").string()), "not a folder");
    EXPECT_EQ(vt_test::names_in(folder.root.string()), (std::set<std::string>{"config.yaml", "dumps"}));
    // A name whose writing failed stays known: it is not queued again.
    EXPECT_TRUE(pack->history->contains(name_of(1)));
    // The second name was refused before it was recorded, unlike the first, which had been
    // accepted.
    EXPECT_FALSE(pack->history->contains(name_of(2)));
}

TEST(DumpWriter, WhatIsAtTheTargetAlreadyStays) {
    TreeFolder folder;
    TreePtr pack = folder.pack();
    folder.file("dumps/" + name_of(0) + ".png", "mine");
    folder.folder("dumps/" + name_of(1) + ".png");
    // The link's target does not exist. A writer that followed the link would create
    // dumps/nowhere, which is checked for below.
    fs::create_symlink("nowhere", folder.dumps() / (name_of(2) + ".png"));
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(texpack_queue_dump(*pack, name_of(i), counting_image(16, 16, 9)));
    std::string message;
    // An occupied name is no error, and the free fourth name is still written after the three that
    // are skipped.
    ASSERT_EQ(drain(*pack, &message), 1) << message;
    EXPECT_EQ(vt_test::read_file((folder.dumps() / (name_of(0) + ".png")).string()), "mine");
    EXPECT_TRUE(fs::is_directory(folder.dumps() / (name_of(1) + ".png")));
    EXPECT_TRUE(fs::is_symlink(folder.dumps() / (name_of(2) + ".png")));
    EXPECT_FALSE(fs::exists(folder.dumps() / "nowhere"));
    EXPECT_TRUE(reads_back_as(folder.dumps() / (name_of(3) + ".png"), *counting_image(16, 16, 9)));
    EXPECT_EQ(folder.dumped().size(), 4u);
    EXPECT_TRUE(no_partial_files(folder));
}

TEST(DumpWriter, TwoWritersRacingForOneNameLeaveOneFile) {
    TreeFolder folder;
    TreePtr first = folder.pack(), second = folder.pack();
    // The two images differ, so a file mixed from both writers would match neither.
    const auto a = counting_image(64, 64, 1), b = counting_image(64, 64, 2);
    constexpr int kNames = 40;
    std::thread other([&] {
        for (int i = 0; i < kNames; ++i) EXPECT_TRUE(texpack_queue_dump(*second, name_of(i), b));
    });
    for (int i = 0; i < kNames; ++i) EXPECT_TRUE(texpack_queue_dump(*first, name_of(i), a));
    other.join();
    std::string message;
    EXPECT_EQ(drain(*first, &message), 1) << message;
    EXPECT_EQ(drain(*second, &message), 1) << message;
    EXPECT_EQ(folder.dumped().size(), size_t(kNames));
    for (int i = 0; i < kNames; ++i) {
        const auto path = folder.dumps() / (name_of(i) + ".png");
        EXPECT_TRUE(reads_back_as(path, *a) || reads_back_as(path, *b)) << "one writer's whole file";
    }
    EXPECT_TRUE(no_partial_files(folder));
}

TEST(DumpWriter, DestroyingAPackWritesWhatIsQueued) {
    TreeFolder folder;
    // Ownership is taken out of the smart pointer so that another thread can delete the pack.
    ReplacementTreePack* pack = folder.pack().release();
    EncodingHold hold;
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(texpack_queue_dump(*pack, name_of(i), counting_image(8, 8, uint8_t(i))));
    // The destroyer stops the writer while four jobs still wait.
    std::thread destroyer([&] { delete pack; });
    // The pack can still be looked at here: its destructor has to wait for the writer, and the
    // writer is held at the encoding lock.
    ASSERT_TRUE(writer_reaches(pack->writer, [](const texpack::DumpWriter& w) { return w.stop; }));
    // Must come before the join, since the destroyer cannot finish while the writer is held.
    hold.release();
    destroyer.join();
    EXPECT_EQ(folder.dumped().size(), 5u);
}

TEST(DumpWriter, AFailedJobLeavesNoTemporaryFile) {
    TreeFolder folder;
    folder.file("config.yaml");
    folder.folder("dumps");
    fs::permissions(folder.root, fs::perms::all, fs::perm_options::add);
    fs::permissions(folder.root / "config.yaml", fs::perms::all, fs::perm_options::add);
    // Others may list and enter the folder but not create files in it, so the job fails when it
    // opens its temporary file.
    fs::permissions(folder.dumps(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
    // A player who may not write into the dumps folder.
    const auto child = vt_test::run_in_child([&] {
        vt_test::become_unprivileged();
        Scanned s = scan_tree(folder.root.string());
        if (!s.pack) _exit(2);
        if (!texpack_queue_dump(*s.pack, name_of(0), counting_image(4, 4, 0))) _exit(3);
        std::string message;
        if (drain(*s.pack, &message) != -1) _exit(4);
        std::printf("%s", message.c_str());
        // Flushed by hand, because a process that leaves through _exit does not write out buffered
        // text.
        std::fflush(stdout);
    });
    EXPECT_EQ(child.exit_code, 0);
    EXPECT_EQ(child.out, "cannot create temporary texture dump PNG");
    EXPECT_TRUE(folder.dumped().empty());
}

}  // namespace
