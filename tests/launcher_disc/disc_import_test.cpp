// The import into the disc library: the copy is proved before it is moved into place, a
// failure leaves the library as it was, and the lookup finds what was installed.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "chd_image.h"
#include "disc_fixture.h"
#include "launcher/disc/disc_images.h"
#include "launcher/disc/disc_import.h"

namespace fs = std::filesystem;
using namespace vantorque::launcher;
using disc_test::Disc;
using disc_test::failure_of;
using disc_test::names_in;

namespace {

const std::string kMismatch =
    "The full disc SHA-256 does not match a supported revision\nThe image may be modified, damaged, or from another "
    "region\nUse an unmodified USA SLUS-09921 raw dump\nNo game data was installed and the game was not started";

// The counter keeps running across tests in the process, so the tests compare differences and not
// totals.
uint64_t decoded() { return hash_counters().sectors_decoded.load(); }

// The chosen files lie in the root and the library below root/data, so a listing of one does not
// show the other. The table belongs to this object, and the disc pointer of a result points into
// it, so a result must not outlive its Library.
struct Library : Disc {
    fs::path library() const { return root() / "data" / "input" / "discs"; }
    fs::path installed() const { return library() / "SLUS-09921"; }
    // One flag serves all imports of the object; once set, it stops later ones too until the test
    // clears it.
    CancelFlag cancel{false};
    VerifiedDisc import(const fs::path& chosen, const ProgressFn& progress = {}) {
        return import_disc_image(chosen, library(), cancel, progress, table);
    }
};

TEST(DiscImport, RawImagesAreInstalledWithTheFixedSheet) {
    // A new Library for each name, so that each import starts with nothing installed.
    for (const char* name : {"chosen.cue", "chosen.iso", "chosen.img", "chosen.bin"}) {
        Library lib;
        const fs::path chosen = lib.put(name);
        const VerifiedDisc result = lib.import(chosen);
        // Compared by address: the result refers to the caller's own record, not to a copy of it.
        EXPECT_EQ(result.disc, &lib.table[0]) << name;
        EXPECT_EQ(result.image, lib.installed() / "disc.bin") << name;
        // The source is the installed sheet, even when the player chose a sheet of their own or a
        // bare image.
        EXPECT_EQ(result.source, lib.installed() / "disc.cue") << name;
        EXPECT_EQ(names_in(lib.library()), std::vector<std::string>{"SLUS-09921"}) << name;
        // The exact list also shows that the import leaves no memo beside a raw image.
        EXPECT_EQ(names_in(lib.installed()), (std::vector<std::string>{"disc.bin", "disc.cue"})) << name;
        EXPECT_EQ(disc_test::read_file(lib.installed() / "disc.bin"), lib.bytes) << name;
        EXPECT_EQ(disc_test::read_file(lib.installed() / "disc.cue"), kDiscCueText) << name;
        // The sheet the import writes has to pass the launcher's own CUE rules, or the installed
        // disc could not be opened.
        EXPECT_EQ(open_disc_candidate(lib.installed() / "disc.cue"), lib.installed() / "disc.bin");
        // The player's own files are where they were, unchanged.
        EXPECT_EQ(disc_test::read_file(chosen.extension() == ".cue" ? lib.root() / "chosen.bin" : chosen), lib.bytes);
    }
}

TEST(DiscImport, AChdIsDecodedOnceAndKeepsItsMemo) {
    Library lib;
    lib.put("a.cue");
    const fs::path chd = lib.root() / "a.chd";
    vt_test::make_chd((lib.root() / "a.cue").string(), chd.string());
    const uint64_t before = decoded();
    const VerifiedDisc result = lib.import(chd);
    // The staged check and the last pass hash the compressed file thanks to the memo.
    EXPECT_EQ(decoded() - before, disc_test::kSectors);
    // A CHD is installed as it is, still compressed and without a sheet, which the byte comparison
    // below confirms.
    EXPECT_EQ(result.image, lib.installed() / "disc.chd");
    EXPECT_EQ(names_in(lib.installed()), (std::vector<std::string>{"disc.chd", "disc.chd.verified"}));
    EXPECT_EQ(disc_test::read_file(lib.installed() / "disc.chd"), disc_test::read_file(chd));
    // The memo's first line is the digest of the compressed file, the second that of the decoded
    // disc.
    EXPECT_EQ(disc_test::read_file(lib.installed() / "disc.chd.verified"),
              disc_test::sha256_hex(disc_test::read_file(chd)) + "\n" + lib.table[0].sha256 + "\n");
}

// The import checks what is already installed before it replaces anything: a good copy is left
// alone, a bad one is kept under another name.
TEST(DiscImport, AGoodInstallationStaysAndADamagedOneIsSetAside) {
    Library lib;
    const fs::path chosen = lib.put("a.bin");
    lib.import(chosen);
    const auto first = fs::last_write_time(lib.installed() / "disc.bin");
    // The time set back by an hour is a marker: a file written again would carry a new time, even
    // with equal bytes.
    fs::last_write_time(lib.installed() / "disc.bin", first - std::chrono::hours(1));
    lib.import(chosen);
    EXPECT_EQ(fs::last_write_time(lib.installed() / "disc.bin"), first - std::chrono::hours(1));
    EXPECT_EQ(names_in(lib.library()), std::vector<std::string>{"SLUS-09921"});

    // Damaged: the installation moves aside and the new copy takes its place.
    std::string damaged = lib.bytes;
    // One bit in sector 2 (5000 = 2 * 2352 + 296). The size stays right, so only the digest can
    // tell.
    damaged[5000] ^= 0x40;
    disc_test::write_file(lib.installed() / "disc.bin", damaged);
    lib.import(chosen);
    EXPECT_EQ(disc_test::read_file(lib.installed() / "disc.bin"), lib.bytes);
    const std::vector<std::string> names = names_in(lib.library());
    ASSERT_EQ(names.size(), 2u);
    // The dot sorts before the S, so the set-aside folder comes first. Only its start is known, as
    // the rest of the name differs from run to run.
    EXPECT_EQ(names[0].rfind(".previous-SLUS-09921-", 0), 0u) << names[0];
    EXPECT_EQ(disc_test::read_file(lib.library() / names[0] / "disc.bin"), damaged);
}

TEST(DiscImport, AFailureLeavesTheLibraryAsItWas) {
    Library lib;
    const fs::path chosen = lib.put("a.bin");
    lib.import(chosen);
    // The installation is damaged first so that an untouched one can be recognised: a replaced
    // file would hold the good bytes again.
    std::string damaged = lib.bytes;
    damaged[5000] ^= 0x40;
    disc_test::write_file(lib.installed() / "disc.bin", damaged);
    const auto before = names_in(lib.library());
    // Cancelled in the copy: no staging folder, the earlier installation untouched.
    const std::string cancelled = "Cancelled\nYour original image has been kept";
    // The flag is set by the first progress report, when the import is already under way.
    EXPECT_EQ(failure_of([&] { lib.import(chosen, [&](const std::string&, unsigned) { lib.cancel = true; }); }),
              cancelled);
    EXPECT_EQ(names_in(lib.library()), before);
    EXPECT_EQ(disc_test::read_file(lib.installed() / "disc.bin"), damaged);
    // The flag is still set, so an import without any progress callback is cancelled as well.
    EXPECT_EQ(failure_of([&] { lib.import(chosen); }), cancelled);
    lib.cancel = false;

    // One wrong byte in the chosen image: nothing new anywhere.
    Library fresh;
    std::string wrong = fresh.bytes;
    // Byte 700000 lies in sector 297 of 300, so a check that reads only the start of the image
    // would miss it.
    wrong[700000] ^= 1;
    disc_test::write_file(fresh.root() / "wrong.bin", wrong);
    EXPECT_EQ(failure_of([&] { fresh.import(fresh.root() / "wrong.bin"); }), kMismatch);
    // An empty list covers both a library folder that was not created and one that was left empty.
    EXPECT_TRUE(names_in(fresh.library()).empty());
}

TEST(DiscImport, ARevisionFolderLinkedElsewhereIsRefused) {
    Library lib;
    const fs::path chosen = lib.put("a.bin");
    fs::create_directories(lib.library());
    fs::create_directories(lib.root() / "elsewhere");
    // The revision folder is a link out of the library, so an import that followed it would write
    // its files into a folder it does not own. The link itself must survive the refusal.
    fs::create_directory_symlink(lib.root() / "elsewhere", lib.installed());
    EXPECT_EQ(failure_of([&] { lib.import(chosen); }), "The installed disc directory points outside its library");
    EXPECT_EQ(names_in(lib.library()), std::vector<std::string>{"SLUS-09921"});
    EXPECT_TRUE(names_in(lib.root() / "elsewhere").empty());
}

// Files are added from the lowest rank to the highest, so each new one has to win over all those
// before it. Their content is a single letter: the lookup goes by name and verifies nothing.
TEST(DiscLookup, TheRevisionFolderFirstThenTheInputFolder) {
    Library lib;
    const fs::path data = lib.root() / "data";
    EXPECT_EQ(search_installed_disc(data, lib.table), fs::path());
    disc_test::write_file(data / "input" / "Vantorque (USA).bin", "x");
    EXPECT_EQ(search_installed_disc(data, lib.table), data / "input" / "Vantorque (USA).bin");
    disc_test::write_file(data / "input" / "Vantorque (USA).cue", "x");
    EXPECT_EQ(search_installed_disc(data, lib.table), data / "input" / "Vantorque (USA).cue");
    disc_test::write_file(lib.installed() / "disc.chd", "x");
    EXPECT_EQ(search_installed_disc(data, lib.table), lib.installed() / "disc.chd");
    disc_test::write_file(lib.installed() / "disc.cue", "x");
    EXPECT_EQ(search_installed_disc(data, lib.table), lib.installed() / "disc.cue");
    EXPECT_EQ(installed_cue_path(data, lib.table[0]), lib.installed() / "disc.cue");
    // With no disc in the folder the answer is still a path, that of the sheet that would be
    // there, so a result does not prove that the file exists.
    EXPECT_EQ(disc_file_in_folder(lib.root() / "none"), lib.root() / "none" / "disc.cue");
}

// The id of a process that has ended.
uint32_t ended_process() {
    const pid_t pid = fork();
    // _exit leaves the child at once, without running exit handlers or flushing buffers copied
    // from the test process.
    if (pid == 0) _exit(0);
    int status = 0;
    // Until it is waited for, an ended child stays in the process table and its id still looks
    // taken.
    waitpid(pid, &status, 0);
    return static_cast<uint32_t>(pid);
}

TEST(DiscImport, StagingOfEndedImportsAndOlderSetAsideCopiesGo) {
    Library lib;
    const fs::path chosen = lib.put("a.bin");
    const std::string dead = ".import-" + std::to_string(ended_process()) + "-7-0";
    // The parent stands in for another import that is still running: its id is alive and is not
    // this process's own. The name with "x" holds no process id, so nothing shows that its owner
    // has ended, and it stays.
    const std::string live = ".import-" + std::to_string(getppid()) + "-7-0";
    for (const std::string& name : {dead, live, std::string(".import-x-1-0")})
        disc_test::write_file(lib.library() / name / "disc.bin", "left behind");
    disc_test::write_file(lib.library() / ".previous-SLUS-09921-1-0" / "disc.bin", "an older failed copy");
    disc_test::write_file(lib.library() / ".previous-SLUS-00000-1-0" / "disc.bin", "another serial's");
    // Staging names carry this process's id.
    EXPECT_EQ(import_prefix(), ".import-" + std::to_string(getpid()) + "-");
    // Made in the root and not in the library, so it does not turn up in the listings below.
    const fs::path staged = make_staging_folder(lib.root(), import_prefix());
    EXPECT_EQ(staged.filename().string().rfind(import_prefix(), 0), 0u);
    EXPECT_EQ(staged.filename().string().substr(staged.filename().string().size() - 2), "-0");

    lib.import(chosen);
    std::vector<std::string> names = names_in(lib.library());
    // Only the dead import's folder has gone. Nothing was installed before, so nothing was set
    // aside, and the older copy of this serial stays for now. Digits sort before letters, which
    // puts the live folder ahead of the one with "x".
    EXPECT_EQ(names, (std::vector<std::string>{live, ".import-x-1-0", ".previous-SLUS-00000-1-0",
                                               ".previous-SLUS-09921-1-0", "SLUS-09921"}));
    // A replacement keeps only its own set-aside copy of the serial.
    disc_test::write_file(lib.installed() / "disc.bin", "damaged");
    lib.import(chosen);
    names = names_in(lib.library());
    // Still five: the new set-aside copy takes the place of the older one, and the other serial's
    // is not touched.
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names[2], ".previous-SLUS-00000-1-0");
    EXPECT_EQ(names[3].rfind(".previous-SLUS-09921-", 0), 0u);
    EXPECT_NE(names[3], ".previous-SLUS-09921-1-0");
    EXPECT_EQ(disc_test::read_file(lib.library() / names[3] / "disc.bin"), "damaged");
}

}  // namespace
