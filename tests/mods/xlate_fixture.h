// A translations folder the test writes, the module back at its start state, and the
// "[xlate] loaded" line a load prints.
#pragma once
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/hash/checksum.h"
#include "mods/xlate.h"
#include "mods/xlate_internal.h"
#include "mods_fixture.h"
#include "temp_dir.h"

namespace xlate_test {

class XlateTest : public mods_test::ModsTest {
protected:
    void SetUp() override {
        ModsTest::SetUp();
        for (const char* name : {"PSX_LANG", "PSX_XLATE_CAPTURE"}) unsetenv(name);
        xlate_detail::xlate_reset();
    }
    void TearDown() override {
        xlate_detail::xlate_reset();
        ModsTest::TearDown();
    }
    // Writes translations/<name> in the test's game folder.
    void file(const std::string& name, const std::string& text) const { dir.write("translations/" + name, text); }
    // xlate_init on the game folder: the standard-error text it printed.
    std::string load(const char* language) const {
        testing::internal::CaptureStderr();
        xlate_init(dir.path().c_str(), language);
        return testing::internal::GetCapturedStderr();
    }
    std::string loaded_line(size_t entries, size_t glyphs, size_t patches, size_t inplace, size_t files,
                            const char* lang, bool apply) const {
        char line[512];
        std::snprintf(line, sizeof line,
                      "[xlate] loaded %zu entries + %zu glyph-labels + %zu vram-patches + %zu msg-inplace from %zu "
                      "file(s) in %s/translations (lang=%s apply=%s)\n",
                      entries, glyphs, patches, inplace, files, dir.path().c_str(), lang, apply ? "on" : "off");
        return line;
    }
    static nlohmann::json reply(const char* sub) {
        std::vector<char> text(1 << 20);
        xlate_command(sub, text.data(), text.size());
        return nlohmann::json::parse(text.data());
    }
    // The translation stored for the source bytes ("" when none).
    static std::string translated(const std::vector<uint8_t>& source) {
        xlate_detail::TranslationEntry e;
        std::lock_guard<std::mutex> hold(xlate_detail::xlate_state().lock);
        return xlate_detail::xlate_lookup(xlate_hash(source.data(), source.size()), &e) ? e.text : "";
    }
    vt_test::TempDir dir;
};

}  // namespace xlate_test
