// The dispatch rows and the descriptor the recompiler writes for a backend.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/bios_dispatch.h"
#include "core/checksum.h"
#include "machine.h"

using namespace recomp_test;

namespace {

std::vector<uint8_t> file_bytes(const std::string& path) {
    std::vector<uint8_t> b;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) b.insert(b.end(), buf, buf + n);
        std::fclose(f);
    }
    return b;
}

std::string hex(const uint8_t* d, size_t n) {
    std::string s;
    char b[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", d[i]);
        s += b;
    }
    return s;
}

struct Image {
    const char* rom;
    const bios_backend* backend;
    std::vector<const char*> entries;  // functions that must have rows
};

class GeneratedTables : public ::testing::TestWithParam<Image> {};

TEST_P(GeneratedTables, RowsAndDescriptorDescribeTheImage) {
    const Image& im = GetParam();
    const bios_backend& b = *im.backend;
    const std::vector<uint8_t> bytes = file_bytes(guest_file(im.rom));
    ASSERT_EQ(bytes.size(), 0x80000u);
    const bios_descriptor& d = *b.descriptor;
    uint8_t digest[32];
    sha256(bytes.data(), bytes.size(), digest);
    EXPECT_EQ(d.size, bytes.size());
    EXPECT_EQ(d.crc32, crc32(bytes.data(), bytes.size()));
    EXPECT_EQ(std::string(d.sha256), hex(digest, 32));
    EXPECT_EQ(d.image_ready, 1u);
    EXPECT_EQ(std::string(d.codegen_hash).size(), 32u);
    // No kernel copy in our ROMs: the kernel check has nothing to compare.
    EXPECT_EQ(d.kbless_ram_hi, d.kbless_ram_lo);
    EXPECT_EQ(b.kernel_entry_count, 0u);

    ASSERT_GT(b.row_count, 0u);
    for (uint32_t i = 0; i < b.row_count; ++i) {
        const bios_dispatch_row& r = b.rows[i];
        EXPECT_EQ(r.zero, 0u);
        EXPECT_NE(r.fn, nullptr);
        EXPECT_GE(r.key, 0x1FC00000u);
        EXPECT_LT(r.key, 0x1FC80000u);
        if (i) {
            EXPECT_LT(b.rows[i - 1].key, r.key) << "rows sorted, keys unique";
        }
    }
    // The reset vector and the named functions are rows of their own.
    std::vector<uint32_t> must{0xBFC00000u};
    for (const char* e : im.entries) must.push_back(case_symbol(e));
    bios_dispatch_use(b.descriptor, b.rows, b.row_count);
    for (uint32_t pc : must) EXPECT_NE(bios_dispatch_find(bios_dispatch_key(pc)), nullptr) << std::hex << pc;
}

TEST(GeneratedTables, AFunctionWhoseLoadLandsPastAnUnknownJumpIsLeftToTheInterpreter) {
    const bios_backend& b = vt_cases_backend;
    bios_dispatch_use(b.descriptor, b.rows, b.row_count);
    const uint32_t pc = case_symbol("load_in_return_slot");
    ASSERT_NE(pc, 0u);
    EXPECT_EQ(bios_dispatch_find(bios_dispatch_key(pc)), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Images, GeneratedTables,
                         ::testing::Values(Image{"bootrom.rom", &vt_bootrom_backend, {}},
                                           Image{"recomp_cases.rom", &vt_cases_backend,
                                                 {"case_mix", "case_switch", "pick", "fib", "mem_forms"}}),
                         [](const ::testing::TestParamInfo<Image>& i) { return i.param.backend == &vt_bootrom_backend ? std::string("bootrom") : std::string("cases"); });

}  // namespace
