// The disc picker with a stand-in zenity on PATH that stays open until the test answers
// for the player: the poll reads 0 while it is open, then the path, or -1 once for a cancel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "child_process.h"
#include "files.h"
#include "host/host_messages.h"
#include "host/session/disc_picker.h"
#include "temp_dir.h"

namespace {

// The stand-in records its arguments, waits for an answer file and acts on it.
const char* kFakeZenity =
    "#!/bin/sh\n"
    "d=$(dirname \"$0\")\n"
    "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$d/args.txt\"\n"
    "while [ ! -e \"$d/answer\" ]; do sleep 0.01; done\n"
    "a=$(cat \"$d/answer\"); rm -f \"$d/answer\"\n"
    "[ \"$a\" = cancel ] && exit 1\n"
    "printf '%s\\n' \"$a\"\n";

// Polls until the stand-in was answered and ended.
int32_t poll_result(char* out, size_t size) {
    int32_t r = 0;
    while ((r = host_disc_picker_result(out, size)) == 0) ::usleep(1000);
    return r;
}

void answer(const vt_test::TempDir& dir, const std::string& text) {
    dir.write("answer.tmp", text);
    std::filesystem::rename(dir.path() + "/answer.tmp", dir.path() + "/answer");
}

TEST(DiscPicker, StandInZenity) {
    vt_test::TempDir dir;
    const std::string fake = dir.write("zenity", kFakeZenity);
    ::chmod(fake.c_str(), 0755);
    const vt_test::ChildResult r = vt_test::run_in_child([&] {
        setenv("PATH", (dir.path() + ":/usr/bin:/bin").c_str(), 1);
        char path[64] = "";
        if (host_disc_picker_start() != 1) std::exit(10);
        if (host_disc_picker_result(path, sizeof path) != 0) std::exit(11);  // open
        if (host_disc_picker_start() != 0) std::exit(12);                  // one at a time
        answer(dir, "/games/my disc.cue");
        if (poll_result(path, sizeof path) != 1 || std::string(path) != "/games/my disc.cue") std::exit(13);

        if (host_disc_picker_start() != 1) std::exit(14);
        answer(dir, "cancel");
        if (poll_result(path, sizeof path) != -1) std::exit(15);
        if (host_disc_picker_result(path, sizeof path) != 0) std::exit(16);

        // A path of exactly the destination's length leaves no room for its end.
        if (host_disc_picker_start() != 1) std::exit(17);
        answer(dir, "/abc");
        char small[4];
        if (poll_result(small, sizeof small) != -1) std::exit(18);
    });
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(vt_test::read_file(dir.path() + "/args.txt"),
              "[--file-selection]\n[--title=Select a disc image]\n[--file-filter=Disc image (*.cue;*.bin;*.chd;*.iso) "
              "| *.cue *.bin *.chd *.iso]\n[--file-filter=All files | *.*]\n");
}

TEST(DiscPicker, WithoutAPromptToolTheRefusalLine) {
    vt_test::TempDir empty;
    const vt_test::ChildResult r = vt_test::run_in_child([&] {
        setenv("PATH", empty.path().c_str(), 1);
        if (host_disc_picker_start() != 1) std::exit(10);
        char path[64];
        std::exit(poll_result(path, sizeof path) == -1 ? 0 : 11);
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err,
              "morvelant: headless — cannot prompt for 'Select a disc image'.\n  Supply it on the command line:  --disc "
              "<path>   (or set it in game.toml).\n");
}

TEST(DiscPicker, AHeadlessRunNeverStarts) {
    const vt_test::ChildResult r = vt_test::run_in_child([] {
        host_set_run_mode(true, false);
        std::exit(host_disc_picker_start());
    });
    EXPECT_EQ(r.exit_code, 0);
}

}  // namespace
