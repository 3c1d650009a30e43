// The [video] fov_scale setting as the GTE reads it from settings.toml: the values it
// takes, the ones it refuses with their reason, and files it cannot use.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "devices/gte/gte_project.h"
#include "gte_fixture.h"
#include "temp_dir.h"

namespace {

// Writes small settings files, has gte_read_fov_scale read them, and compares both the returned
// scale and the exact text on stderr. A refusal is a return of 1.0 plus one message, made of this
// prefix, a reason and the suffix below. Unusable paths go through the same message.
const std::string kPrefix = "morvelant: [video] fov_scale ignored (";
const std::string kSuffix = "); using 1.0 (faithful)\n";

// Many rows want 1.0, which is the default as well as the answer to a refused value, so only the
// reason tells the two apart.
struct SettingCase {
    const char* what;
    const char* text;
    double want;
    const char* reason;  // null: nothing printed; "": the TOML reader's own text
};

// The range is open at 0 and closed at 8: 8 passes and 8.000001 does not. TOML counts nan and inf
// as floats, so they get past the number check and are refused by the range.
const SettingCase kCases[] = {
    {"8 is taken", "[video]\nfov_scale = 8\n", 8.0, nullptr},
    {"a fraction is taken", "[video]\nfov_scale = 1.25\n", 1.25, nullptr},
    {"no key gives 1", "[video]\nrenderer = \"opengl\"\n", 1.0, nullptr},
    {"no video table gives 1", "[audio]\nvolume = 3\n", 1.0, nullptr},
    {"an empty file gives 1", "", 1.0, nullptr},
    {"zero", "[video]\nfov_scale = 0\n", 1.0, "must be > 0 and <= 8"},
    {"minus one", "[video]\nfov_scale = -1\n", 1.0, "must be > 0 and <= 8"},
    {"nine", "[video]\nfov_scale = 9\n", 1.0, "must be > 0 and <= 8"},
    {"just above eight", "[video]\nfov_scale = 8.000001\n", 1.0, "must be > 0 and <= 8"},
    {"nan", "[video]\nfov_scale = nan\n", 1.0, "must be > 0 and <= 8"},
    {"infinity", "[video]\nfov_scale = inf\n", 1.0, "must be > 0 and <= 8"},
    {"a text value", "[video]\nfov_scale = \"wide\"\n", 1.0, "must be a number"},
    {"a boolean", "[video]\nfov_scale = true\n", 1.0, "must be a number"},
    {"video is not a table", "video = 3\n", 1.0, ""},
    {"a file that does not parse", "[video\nfov_scale = 2\n", 1.0, ""},
};

class FovSetting : public ::testing::TestWithParam<SettingCase> {};

TEST_P(FovSetting, ReadsOrRefuses) {
    const SettingCase& c = GetParam();
    vt_test::TempDir dir;
    const std::string path = dir.write("settings.toml", c.text);
    ::testing::internal::CaptureStderr();
    const double got = gte_read_fov_scale(path.c_str());
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Exact comparison works here because 1, 1.25 and 8 have exact binary forms.
    EXPECT_EQ(got, c.want);
    // Null has to be tested first, since the next branch reads the first character of the reason.
    if (!c.reason) {
        EXPECT_EQ(err, "");
    } else if (c.reason[0]) {
        EXPECT_EQ(err, kPrefix + c.reason + kSuffix);
    } else {
        // The reader's own text, which names the file.
        ASSERT_GT(err.size(), kPrefix.size() + kSuffix.size()) << err;
        // The length check above keeps the subtraction two lines down from wrapping, which would
        // make substr throw.
        EXPECT_EQ(err.substr(0, kPrefix.size()), kPrefix);
        EXPECT_EQ(err.substr(err.size() - kSuffix.size()), kSuffix);
        EXPECT_NE(err.find("settings.toml"), std::string::npos) << err;
    }
}

// gtest allows no spaces in a test name, so the phrases pass through case_name.
INSTANTIATE_TEST_SUITE_P(Files, FovSetting, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return gte_test::case_name(info.param.what, info.index); });

TEST(FovSettingFile, UnreadablePathsAreReported) {
    vt_test::TempDir dir;
    // One path does not exist, the other exists but is a directory. Both must give 1.0 and a
    // message.
    for (const std::string& path : {dir.path() + "/missing.toml", dir.path()}) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(gte_read_fov_scale(path.c_str()), 1.0);
        const std::string err = ::testing::internal::GetCapturedStderr();
        // The reason's wording is left open, but it has to contain the path.
        EXPECT_EQ(err.substr(0, kPrefix.size()), kPrefix) << err;
        EXPECT_NE(err.find(path), std::string::npos) << err;
    }
}

}  // namespace
