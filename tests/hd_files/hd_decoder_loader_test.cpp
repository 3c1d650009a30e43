// The plug-in loader: only the real file in a real hd-codec folder is loaded, its own
// libraries come from hd-codec and not from beside the programs, and only a version-1
// table with all three functions is taken. The real plug-in decodes from the program folder.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "launcher/shared/hd_decoder_loader.h"
#include "loaded_libraries.h"
#include "movie_fixture.h"
#include "platform/child_process.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using namespace vantorque::movies;

namespace {

// A program folder whose hd-codec holds a copy of the given library.
struct ProgramFolder {
    vt_test::TempDir dir;
    fs::path root{dir.path()};
    fs::path codec{root / "hd-codec"};
    fs::path plugin{codec / "VantorqueMovieDecoder.so"};
    explicit ProgramFolder(const char* library) {
        fs::create_directory(codec);
        fs::copy_file(library, plugin);
    }
};

bool loaded(const fs::path& library) {
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

TEST(HdDecoderLoader, TablesAreTakenOnlyWhole) {
    const struct {
        const char* what;
        const char* library;
        bool table;
    } cases[] = {
        {"version 1", VT_FAKE_DECODER_good, true},
        {"version 2", VT_FAKE_DECODER_version2, false},
        {"no read_frame", VT_FAKE_DECODER_null_read, false},
        {"no export", VT_FAKE_DECODER_no_export, false},
    };
    for (const auto& c : cases) {
        ProgramFolder folder(c.library);
        HdDecoderModule decoder = load_hd_decoder(folder.root);
        EXPECT_NE(decoder.module, nullptr) << c.what;
        EXPECT_EQ(decoder.table != nullptr, c.table) << c.what;
        EXPECT_TRUE(loaded(folder.plugin)) << c.what;
        unload_hd_decoder(decoder);
        EXPECT_EQ(decoder.module, nullptr);
        EXPECT_EQ(decoder.table, nullptr);
        EXPECT_FALSE(loaded(folder.plugin)) << c.what;
    }
}

TEST(HdDecoderLoader, LinksOnTheWayLoadNothing) {
    ProgramFolder folder(VT_FAKE_DECODER_good);
    // hd-codec as a link to a real folder holding the plug-in.
    vt_test::TempDir other;
    fs::create_directory_symlink(folder.codec, fs::path(other.path()) / "hd-codec");
    // The plug-in as a link, and with a second name.
    ProgramFolder linked(VT_FAKE_DECODER_good);
    fs::remove(linked.plugin);
    fs::create_symlink(folder.plugin, linked.plugin);
    ProgramFolder twice(VT_FAKE_DECODER_good);
    fs::create_hard_link(twice.plugin, twice.root / "second.so");
    for (const fs::path& root : {fs::path(other.path()), linked.root, twice.root}) {
        HdDecoderModule decoder = load_hd_decoder(root);
        EXPECT_EQ(decoder.module, nullptr) << root;
        EXPECT_EQ(decoder.table, nullptr) << root;
    }
    EXPECT_EQ(load_hd_decoder("").module, nullptr);
    vt_test::TempDir empty;
    EXPECT_EQ(load_hd_decoder(empty.path()).module, nullptr);
}

// libvt_dep.so beside the programs (in the program folder and in a folder the test
// program's own RUNPATH names) is not found; in hd-codec it is.
TEST(HdDecoderLoader, ThePluginsLibrariesComeFromHdCodec) {
    ProgramFolder folder(VT_FAKE_DECODER_needs_dep);
    fs::copy_file(VT_DEP_LIBRARY, folder.root / "libvt_dep.so");
    HdDecoderModule decoder = load_hd_decoder(folder.root);
    EXPECT_EQ(decoder.module, nullptr);
    unload_hd_decoder(decoder);
    fs::copy_file(VT_DEP_LIBRARY, folder.codec / "libvt_dep.so");
    decoder = load_hd_decoder(folder.root);
    EXPECT_NE(decoder.module, nullptr);
    EXPECT_NE(decoder.table, nullptr);
    unload_hd_decoder(decoder);
}

// RUNPATH in the plug-in ("$ORIGIN" only) and in the programs; no DT_RPATH anywhere.
TEST(HdDecoderLoader, NoBinaryCarriesRpath) {
    const struct {
        const char* file;
        const char* runpath;
    } cases[] = {
        {VT_REAL_DECODER, "[$ORIGIN]"},
        {VT_FAKE_DECODER_needs_dep, "[$ORIGIN]"},
        {VT_NATIVE_PROGRAM, nullptr},
        {"/proc/self/exe", nullptr},
    };
    for (const auto& c : cases) {
        std::string out;
        ASSERT_EQ(platform_run_tool({"readelf", "-d", c.file}, &out), 0) << c.file;
        EXPECT_EQ(out.find("(RPATH)"), std::string::npos) << c.file << "\n" << out;
        if (c.runpath) {
            EXPECT_NE(out.find(std::string("Library runpath: ") + c.runpath), std::string::npos) << out;
        }
    }
}

TEST(HdDecoderLoader, TheRealPluginDecodesFromTheProgramFolder) {
    const std::set<std::string> before = vt_test::loaded_libraries();
    const fs::path plugin = fs::path(VT_PROGRAM_FOLDER) / "hd-codec" / "VantorqueMovieDecoder.so";
    HdDecoderModule decoder = load_hd_decoder(VT_PROGRAM_FOLDER);
    ASSERT_NE(decoder.table, nullptr);
    EXPECT_EQ(decoder.table->version, 1u);
    EXPECT_EQ(platform_dynlib_symbol(decoder.module, "hd_decoder_api_open"), nullptr);
    vt_test::MovieFolder movies;
    vt_test::MovieSpec spec;
    const std::string path = movies.make("grey.mp4", spec);
    ASSERT_FALSE(path.empty());
    const hd_decoder_params params = vt_test::params_of(spec);
    hd_decoder* d = decoder.table->open_decoder(path.c_str(), &params);
    ASSERT_NE(d, nullptr);
    std::vector<uint32_t> pixels(size_t(spec.width) * size_t(spec.height));
    EXPECT_EQ(decoder.table->read_frame(d, 10, pixels.data(), pixels.size()), 1);
    for (uint32_t p : pixels) {
        ASSERT_NEAR(vt_test::red(p), 40, 2);
        ASSERT_NEAR(vt_test::green(p), 40, 2);
        ASSERT_NEAR(vt_test::blue(p), 40, 2);
        ASSERT_EQ(vt_test::alpha(p), 255);
    }
    decoder.table->close_decoder(d);
    vt_test::keep_loaded_since(before, plugin.string());
    unload_hd_decoder(decoder);
    EXPECT_FALSE(loaded(plugin));
}

}  // namespace
