// BIOS identification: registered backends, the module build of known console images,
// the interpreted backend for any other console-sized image, the mismatch refusal with
// what the build accepts, and the lookup by model key.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "core/hash/checksum.h"
#include "devices/boot/bios_ident.h"
#include "devices/boot/preboot_host.h"
#include "preboot_fixtures.h"
#include "temp_dir.h"

namespace {

using preboot_test::BoxRecorder;

// Runs the choice of a BIOS backend on generated images and checks which backend ends up selected
// and which message boxes appear. The byte pattern shifts with the seed, so the tests work on
// images with different CRCs. An image becomes known either through a registered backend that
// carries its size and CRC, or through a catalogue row given its CRC. Module builds go to a fake
// builder whose outcome the tests set in static fields. The registry, the catalogue and the module
// settings are shared by the process, so the fixture puts them back after each test.
std::string image_of(size_t size, int seed) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = char((i * 31 + seed * 7) >> 3);
    return s;
}
uint32_t crc_of(const std::string& s) { return crc32(s.data(), s.size()); }

// A backend built from a player's image: only its descriptor matters here.
struct PlayerBackend {
    bios_descriptor desc{};
    bios_backend backend{};
    PlayerBackend(const char* name, const std::string& image) {
        desc.image_id = name;
        desc.size = uint32_t(image.size());
        desc.crc32 = crc_of(image);
        desc.image_ready = 1;
        // The backend points at the descriptor inside this same object. A copy would go on
        // pointing at the original's descriptor, so the object is used where it was made.
        backend.descriptor = &desc;
    }
};

// The operations are called without an object, so their state is static. The tests set result,
// where null makes the build fail, and cached, the answer to whether a built module is already
// there; builds counts the calls.
struct ModuleBuilder {
    static inline const bios_backend* result = nullptr;
    static inline int cached = 0;
    static inline int builds = 0;
    static const bios_backend* build(const std::string&, const std::string&, int, char* error, size_t size) {
        ++builds;
        // A failed build leaves its reason in the caller's buffer, and that text turns up inside
        // the "BIOS Not Prepared" box.
        if (!result) std::snprintf(error, size, "%s", "no shipped profile matches this image (size/CRC)");
        return result;
    }
    static constexpr bios_module_ops ops = {[](const std::string&) { return 1; },
                                            [](const std::string&, const std::string&) { return cached; }, build};
};

class BiosIdent : public testing::Test {
protected:
    void SetUp() override {
        // The builder's static fields keep their values from one test to the next, so each test
        // starts with a failing builder, nothing cached and a count of zero.
        bios_backend_reset();
        ModuleBuilder::result = nullptr;
        ModuleBuilder::cached = 0;
        ModuleBuilder::builds = 0;
    }
    void TearDown() override {
        // This undoes can_build and know whether or not the test called them.
        preboot_set_bios_module_ops(nullptr);
        preboot_set_bios_module_root("");
        bios_catalogue_restore();
        bios_backend_reset();
    }
    // The first catalogue row names this image.
    void know(const std::string& image) {
        bios_catalogue_row rows[BIOS_CATALOGUE_ROWS];
        // The catalogue is replaced as a whole, so the current rows are copied and only the first
        // one's CRC is changed; the other models stay as they were.
        for (int i = 0; i < BIOS_CATALOGUE_ROWS; ++i) rows[i] = bios_catalogue()[i];
        rows[0].crc32 = crc_of(image);
        bios_catalogue_set(rows);
    }
    void can_build() {
        preboot_set_bios_module_ops(&ModuleBuilder::ops);
        preboot_set_bios_module_root(dir.path());
    }
    vt_test::TempDir dir;
};

TEST_F(BiosIdent, RegisteredBackendServesItsImageWithoutNotice) {
    const std::string image = image_of(BIOS_IMAGE_BYTES, 1);
    PlayerBackend mine("MYBIOS", image);
    ASSERT_TRUE(bios_backend_register(&mine.backend));
    const std::string path = dir.write("mine.bin", image);
    uint32_t crc = 0;
    uint64_t size = 0;
    EXPECT_EQ(read_bios_file(path, &crc, &size), &mine.backend);
    EXPECT_EQ(crc, crc_of(image));
    EXPECT_EQ(size, BIOS_IMAGE_BYTES);
    // The recorder has to exist before the call whose boxes it collects.
    BoxRecorder boxes;
    EXPECT_TRUE(prepare_bios_backend(path));
    EXPECT_EQ(bios_backend_selected(), &mine.backend);
    EXPECT_TRUE(boxes.boxes().empty());
    // The size is shown in units of 1024 bytes: 524288 / 1024 = 512.
    EXPECT_EQ(accepted_bios_text(), "MYBIOS (512 KB)");
}

TEST_F(BiosIdent, UnknownConsoleImageRunsInTheInterpreter) {
    const std::string image = image_of(BIOS_IMAGE_BYTES, 2);
    BoxRecorder boxes;
    EXPECT_TRUE(prepare_bios_backend(dir.write("other.bin", image)));
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(bios_backend_selected(), bios_interp_backend());
    // The shared interpreted backend takes on the CRC of the image it was prepared for, which is
    // what lets the second read below find it.
    EXPECT_EQ(bios_interp_backend()->descriptor->crc32, crc_of(image));
    testing::internal::CaptureStdout();
    bios_plan plan{};
    bios_backend_print_plan(&plan);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("morvelant: no native code for this image in this build; it runs in the interpreter\n"),
              std::string::npos) << out;
    // The same image again now matches the interpreted backend directly.
    EXPECT_EQ(read_bios_file(dir.path() + "/other.bin", nullptr, nullptr), bios_interp_backend());
}

TEST_F(BiosIdent, KnownConsoleImageIsBuiltOnceWithNotice) {
    const std::string image = image_of(BIOS_IMAGE_BYTES, 3);
    const std::string path = dir.write("scph1001.bin", image);
    know(image);
    can_build();
    PlayerBackend built("SCPH-1001", image);
    ModuleBuilder::result = &built.backend;
    {
        // The inner scope ends this recorder before the next one is made, so each run's boxes are
        // counted alone.
        BoxRecorder boxes;
        EXPECT_TRUE(prepare_bios_backend(path));
        EXPECT_EQ(bios_backend_selected(), &built.backend);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].kind, "info");
        EXPECT_EQ(boxes.boxes()[0].title, "Preparing your BIOS");
        EXPECT_EQ(boxes.boxes()[0].text,
                  "SCPH-1001 is not part of this build, so it will be compiled from your own image now. This happens "
                  "once and can take a minute; the game starts when it finishes.");
    }
    // A cached module silences the notice but does not skip the builder: build is called in both
    // runs, so the count ends at 2.
    ModuleBuilder::cached = 1;
    BoxRecorder boxes;
    EXPECT_TRUE(prepare_bios_backend(path));
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(ModuleBuilder::builds, 2);
}

TEST_F(BiosIdent, FailedModuleBuildIsRefusedAndKeepsTheCurrentBackend) {
    const std::string image = image_of(BIOS_IMAGE_BYTES, 4);
    know(image);
    can_build();
    // With cached set no notice is shown, so the one box expected below is the failure. The
    // builder's result is still null from SetUp.
    ModuleBuilder::cached = 1;
    // A backend is selected beforehand so that the failed attempt can be seen to leave it alone.
    bios_backend_select(bios_interp_backend());
    BoxRecorder boxes;
    EXPECT_FALSE(prepare_bios_backend(dir.write("scph1001.bin", image)));
    EXPECT_EQ(bios_backend_selected(), bios_interp_backend());
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].title, "BIOS Not Prepared");
    EXPECT_EQ(boxes.boxes()[0].text,
              "Could not build a backend for this BIOS: no shipped profile matches this image (size/CRC)\n\nSee the "
              "log beside the executable. Clear the BIOS field to play on the bundled OpenBIOS.");
}

// A file the interpreter cannot take either is named for what it lacks, with the images
// the build has native code for; no compiled-in code is claimed where there is none.
TEST_F(BiosIdent, MismatchNamesWhatTheFileLacksAndWhatTheBuildHasCodeFor) {
    // 1000 bytes is not the size of a console image, so even the interpreter refuses it.
    const std::string odd = image_of(1000, 5);
    // Eight hexadecimal digits and the terminator take nine bytes.
    char crc_text[9];
    std::snprintf(crc_text, sizeof crc_text, "%08X", crc_of(odd));
    const std::string none = "Any 512 KB PlayStation BIOS image runs, in the interpreter";
    const std::string listed =
        "Any 512 KB PlayStation BIOS image runs, in the interpreter unless this build has native code for it: "
        "SCPH-1001 (512 KB, built on first use), SCPH-5500 (512 KB, built on first use), SCPH-5501 (512 KB, built "
        "on first use), SCPH-5552 (512 KB, built on first use)";
    struct Case {
        std::string path;
        bool builder;
        std::string what, accepts;
    } cases[] = {
        {dir.write("odd.bin", odd), false,
         "That file (1000 bytes, CRC32 " + std::string(crc_text) + ") is not a PlayStation BIOS image", none},
        {dir.path() + "/missing.bin", false, "That file does not exist", none},
        {dir.path(), false, "That is not a file", none},
        {dir.write("empty.bin", ""), false, "That file is empty", none},
        {dir.write("odd2.bin", odd), true,
         "That file (1000 bytes, CRC32 " + std::string(crc_text) + ") is not a PlayStation BIOS image", listed},
    };
    for (const Case& c : cases) {
        // The builder stays installed once it is set, so the case that wants it comes last; an
        // earlier place would change the accepted list for the cases after it.
        if (c.builder) can_build();
        BoxRecorder boxes;
        EXPECT_FALSE(prepare_bios_backend(c.path)) << c.path;
        ASSERT_EQ(boxes.boxes().size(), 1u) << c.path;
        EXPECT_EQ(boxes.boxes()[0].kind, "warning");
        EXPECT_EQ(boxes.boxes()[0].title, "BIOS Mismatch");
        EXPECT_EQ(boxes.boxes()[0].text, c.what + ": a console BIOS image is 512 KB (524288 bytes).\n\n" + c.accepts + ".");
    }
    // The stand-in box is the standard-error line alone.
    testing::internal::CaptureStderr();
    // The last recorder ended with the loop's body, so this box goes to standard error.
    EXPECT_FALSE(prepare_bios_backend(dir.path() + "/missing.bin"));
    const std::string err = testing::internal::GetCapturedStderr();
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(err.rfind("BIOS Mismatch: That file does not exist: a console BIOS image", 0), 0u) << err;
}

TEST_F(BiosIdent, AcceptedTextSkipsModelsAlreadyListed) {
    const std::string image = image_of(BIOS_IMAGE_BYTES, 6);
    PlayerBackend mine("SCPH-5501", image);
    // The registered backend is listed first and without "built on first use", and the catalogue's
    // row for the same model is then left out, so SCPH-5501 appears once.
    bios_backend_register(&mine.backend);
    can_build();
    EXPECT_EQ(accepted_bios_text(),
              "SCPH-5501 (512 KB), SCPH-1001 (512 KB, built on first use), SCPH-5500 (512 KB, built on first use), "
              "SCPH-5552 (512 KB, built on first use)");
}

TEST(BiosKey, KeysMatchesAndTheFolderWalk) {
    struct Key {
        const char* path;
        const char* key;
    } keys[] = {{"openbios-SCPH1001.bin", "SCPH1001"}, {"scph5501.bin", "SCPH5501"}, {"my-bios-v2", "V2"},
                {"/a/b/x-scph5552.rom", "SCPH5552"}};
    // The key is what follows the last dash of the file name, without its extension and in upper
    // case: "my-bios-v2" gives "V2", and a name without a dash is used whole.
    for (const Key& k : keys) EXPECT_EQ(bios_file_key(k.path), k.key) << k.path;
    struct Match {
        const char* path;
        const char* key;
        bool match;
    } matches[] = {{"x-SCPH5501.BIN", "SCPH5501", true}, {"y-scph5501.rom", "SCPH5501", true},
                   {"SCPH5501.img", "SCPH5501", false},  {"SCPH5501.bin", "", false},
                   {"SCPH5501.bin", "scph5501", false}};
    // The file's name and its .bin or .rom extension match in either case, but the key itself must
    // already be in upper case, and an empty key matches nothing.
    for (const Match& m : matches) EXPECT_EQ(bios_file_matches_key(m.path, m.key), m.match) << m.path;

    vt_test::TempDir dir;
    dir.write("SCPH5501.img", "x");
    const std::string target = dir.write("real.bin", "x");
    std::filesystem::create_symlink(target, dir.path() + "/l-SCPH5501.bin");
    // Neither entry counts: one has the wrong extension, and the other has a fitting name but is a
    // symbolic link.
    EXPECT_EQ(find_bios_by_key("SCPH5501", dir.path()), "");
    const std::string a = dir.write("x-SCPH5501.BIN", "x");
    const std::string b = dir.write("y-SCPH5501.rom", "x");
    const std::string found = find_bios_by_key("SCPH5501", dir.path());
    // A folder is walked in no fixed order, so either of the two matching files is a right answer.
    EXPECT_TRUE(found == a || found == b) << found;
    EXPECT_EQ(find_bios_by_key("SCPH5501", ""), "");
    // A path that names a file instead of a folder finds nothing, even when that file would match.
    EXPECT_EQ(find_bios_by_key("SCPH5501", a), "");
}

}  // namespace
