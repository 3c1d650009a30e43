// The dispatch rows and the descriptor the recompiler writes for a backend.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/bus/code_pages.h"
#include "core/dispatch/backend.h"
#include "core/dispatch/bios_dispatch.h"
#include "core/hash/checksum.h"
#include "machine.h"

using namespace recomp_test;

namespace {

// A file that cannot be opened gives an empty vector rather than an error, so the caller's size
// check is what reports a missing image.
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

// Two lower-case digits a byte, so a 32-byte digest becomes the 64 characters compared with the
// descriptor's sha256 text; b holds the two digits and the terminator.
std::string hex(const uint8_t* d, size_t n) {
    std::string s;
    char b[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", d[i]);
        s += b;
    }
    return s;
}

// The kernel check's tables against the rows: one entry row per kernel row, sorted, each
// inside its function's extent in the window; patch ranges sorted, disjoint, in the
// window, with no row inside them. No window: no kernel tables at all.
void expect_kernel_tables(const bios_backend& b, const std::vector<uint32_t>& kernel_keys) {
    const bios_descriptor& d = *b.descriptor;
    if (d.kbless_ram_hi == d.kbless_ram_lo) {
        EXPECT_EQ(b.kernel_entry_count, 0u);
        EXPECT_EQ(b.patch_range_count, 0u);
        return;
    }
    EXPECT_LE(d.kbless_ram_hi, 0x10000u) << "the kernel area the kernel check sees";
    // The window's bytes are taken at an offset in the image, so offset plus length must stay
    // within it: offset 0x10000 with a window 0x500..0x2500 would end at 0x12000.
    EXPECT_LE(d.kbless_rom_off + (d.kbless_ram_hi - d.kbless_ram_lo), d.size);
    // Fatal because the loop below indexes kernel_keys by the table's own count. It leaves this
    // helper alone; the calling test goes on to its lookups.
    ASSERT_EQ(b.kernel_entry_count, kernel_keys.size());
    const auto* rows = static_cast<const kernel_entry_row*>(b.kernel_entries);
    for (uint32_t i = 0; i < b.kernel_entry_count; ++i) {
        const kernel_entry_row& r = rows[i];
        // The keys were gathered in row order, which the caller checks to be strictly ascending,
        // so equality at each index also proves this table sorted and free of duplicates.
        EXPECT_EQ(r.entry, kernel_keys[i]);
        EXPECT_LE(d.kbless_ram_lo, r.range_start);
        EXPECT_LE(r.range_start, r.entry);
        // Extents are half-open: in 0x500..0x540 an entry at 0x500 is fine, one at 0x540 belongs
        // to what follows.
        EXPECT_LT(r.entry, r.range_end);
        EXPECT_LE(r.range_end, d.kbless_ram_hi);
    }
    const auto* patches = static_cast<const kernel_patch_range*>(b.patch_ranges);
    for (uint32_t i = 0; i < b.patch_range_count; ++i) {
        EXPECT_LT(patches[i].start, patches[i].end);
        EXPECT_LE(d.kbless_ram_lo, patches[i].start);
        EXPECT_LE(patches[i].end, d.kbless_ram_hi);
        if (i) {
            // Strict, so ranges that merely touch fail too: 0x600..0x608 followed by 0x608..0x610
            // would have to be one range.
            EXPECT_LT(patches[i - 1].end, patches[i].start);
        }
        for (uint32_t k : kernel_keys) EXPECT_FALSE(k >= patches[i].start && k < patches[i].end) << std::hex << k;
    }
}

struct Image {
    const char* rom;
    const bios_backend* backend;
    const char* symbols;               // the image's symbol list
    std::vector<const char*> entries;  // functions that must have rows
};

// The instances run under the name Images/GeneratedTables, so the plain TESTs below that share the
// name form a suite of their own.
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
    // Size and both digests are worked out again from the file on disk, so tables generated from
    // different image bytes fail here.
    EXPECT_EQ(d.crc32, crc32(bytes.data(), bytes.size()));
    EXPECT_EQ(std::string(d.sha256), hex(digest, 32));
    EXPECT_EQ(d.image_ready, 1u);
    EXPECT_EQ(std::string(d.codegen_hash).size(), 32u);

    ASSERT_GT(b.row_count, 0u);
    const bool kernel = d.kbless_ram_hi > d.kbless_ram_lo;
    // Filled only with keys inside the window; without a window it stays empty and every row must
    // lie in the ROM range.
    std::vector<uint32_t> kernel_keys;
    for (uint32_t i = 0; i < b.row_count; ++i) {
        const bios_dispatch_row& r = b.rows[i];
        EXPECT_EQ(r.zero, 0u);
        EXPECT_NE(r.fn, nullptr);
        // ROM code by its physical address, kernel code by the RAM address it runs at.
        if (kernel && r.key >= d.kbless_ram_lo && r.key < d.kbless_ram_hi) {
            kernel_keys.push_back(r.key);
        } else {
            EXPECT_GE(r.key, 0x1FC00000u);
            // The image's 0x80000 bytes from 0x1FC00000 end at 0x1FC80000, itself already outside.
            EXPECT_LT(r.key, 0x1FC80000u);
        }
        if (i) {
            EXPECT_LT(b.rows[i - 1].key, r.key) << "rows sorted, keys unique";
        }
    }
    expect_kernel_tables(b, kernel_keys);
    // The reset vector and the named functions are rows of their own.
    std::vector<uint32_t> must{0xBFC00000u};
    for (const char* e : im.entries) must.push_back(guest_symbol(im.symbols, e));
    // Lookups search the table installed here, so this must come before any find; the choice is
    // global, and each test that looks up installs its own.
    bios_dispatch_use(b.descriptor, b.rows, b.row_count);
    // Rows hold physical addresses, so the pc goes through bios_dispatch_key first: the reset
    // vector 0xBFC00000 is the row 0x1FC00000.
    for (uint32_t pc : must) EXPECT_NE(bios_dispatch_find(bios_dispatch_key(pc)), nullptr) << std::hex << pc;
}

TEST(GeneratedTables, AFunctionWhoseLoadLandsPastAnUnknownJumpIsLeftToTheInterpreter) {
    const bios_backend& b = vt_cases_backend;
    bios_dispatch_use(b.descriptor, b.rows, b.row_count);
    const uint32_t pc = case_symbol("load_in_return_slot");
    // Without this a symbol that resolved to 0 could find no row either, and the test would pass
    // without having looked up the function.
    ASSERT_NE(pc, 0u);
    EXPECT_EQ(bios_dispatch_find(bios_dispatch_key(pc)), nullptr);
}

// Anchors given to the recompiler reach the descriptor and let both shortcuts on; an
// image built without them offers neither.
TEST(GeneratedTables, AnchorOptionsOfferTheShortcuts) {
    const bios_descriptor& d = *vt_cases_backend.descriptor;
    EXPECT_EQ(d.shell_entry_phys, 0x30000u);
    // The two anchors take different forms: the shell entry is a physical address, this one a
    // KSEG0 address.
    EXPECT_EQ(d.deliver_event_ret, 0x80001F00u);
    ASSERT_EQ(bios_backend_select(&vt_cases_backend), 1);
    bios_backend_configure(1, 1);
    EXPECT_EQ(bios_kernel_tier_on(), 1);
    EXPECT_EQ(bios_boot_skipped(), 1);
    ASSERT_EQ(bios_backend_select(&vt_bootrom_backend), 1);
    // The same request as for the first backend, so the different answers below come from the
    // descriptor alone.
    bios_backend_configure(1, 1);
    EXPECT_EQ(bios_kernel_tier_on(), 0);
    EXPECT_EQ(bios_boot_skipped(), 0);
    EXPECT_EQ(vt_bootrom_backend.descriptor->shell_entry_phys, 0u);
    // Selection and switches are global state, so they are put back for the tests that follow.
    bios_backend_reset();
}

// The bootrom image names no functions, so only its reset vector is looked up. The kernel image
// appears twice: both backends must describe the same bytes, each with its own rows.
INSTANTIATE_TEST_SUITE_P(Images, GeneratedTables,
                         ::testing::Values(Image{"bootrom.rom", &vt_bootrom_backend, "", {}},
                                           Image{"recomp_cases.rom", &vt_cases_backend, "recomp_cases.sym",
                                                 {"case_mix", "case_switch", "pick", "fib", "mem_forms"}},
                                           Image{"kernel_cases.rom", &vt_kernel_backend, "kernel_cases.sym",
                                                 {"kcase_calls", "kernel_a0", "k_sum", "k_handler", "kpatch_hi"}},
                                           Image{"kernel_cases.rom", &vt_kernel_bare_backend, "kernel_cases.sym",
                                                 {"kernel_a0", "kernel_b0", "kernel_c0", "k_add3", "rom_leaf"}}),
                         [](const ::testing::TestParamInfo<Image>& i) {
                             // Told apart by backend, since two images share a ROM file. An
                             // unlisted backend falls through to kernel_bare, and gtest refuses
                             // duplicate names, so a new image needs its own branch.
                             const bios_backend* b = i.param.backend;
                             return std::string(b == &vt_bootrom_backend ? "bootrom"
                                                : b == &vt_cases_backend ? "cases"
                                                : b == &vt_kernel_backend ? "kernel" : "kernel_bare");
                         });

}  // namespace
