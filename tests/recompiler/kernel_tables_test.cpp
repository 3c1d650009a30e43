// The kernel part of what the recompiler writes for the kernel cases: the descriptor's
// window against the image's link symbols, the kernel entry table, the patch ranges,
// the resume labels named by the kernel's copy in the image, the entries found from
// the image alone, and the compiled-in form of the same tables.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "core/bus/code_pages.h"
#include "core/dispatch/bios_dispatch.h"
#include "machine.h"

using namespace recomp_test;

namespace {

uint32_t sym(const char* name) { return guest_symbol("kernel_cases.sym", name); }
uint32_t phys(uint32_t a) { return a & 0x1FFFFFFF; }

const kernel_entry_row* entry_row(const bios_backend& b, uint32_t entry) {
    const auto* rows = static_cast<const kernel_entry_row*>(b.kernel_entries);
    for (uint32_t i = 0; i < b.kernel_entry_count; ++i)
        if (rows[i].entry == entry) return &rows[i];
    return nullptr;
}

const bios_dispatch_row* row_of(const bios_backend& b, uint32_t pc) {
    bios_dispatch_use(b.descriptor, b.rows, b.row_count);
    return bios_dispatch_find(bios_dispatch_key(pc));
}

class KernelWindow : public ::testing::TestWithParam<const bios_backend*> {};

// With the builder's options and from the image alone, the copy loop gives the window
// the linker placed.
TEST_P(KernelWindow, IsTheOneTheResetCodeCopies) {
    const bios_descriptor& d = *GetParam()->descriptor;
    EXPECT_EQ(d.kbless_ram_lo, phys(sym("__kernel_start")));
    EXPECT_EQ(d.kbless_ram_hi, phys(sym("__kernel_end")));
    EXPECT_EQ(d.kbless_rom_off, phys(sym("__kernel_rom")) - 0x1FC00000u);
    EXPECT_GT(GetParam()->kernel_entry_count, 0u);
}

INSTANTIATE_TEST_SUITE_P(Backends, KernelWindow, ::testing::Values(&vt_kernel_backend, &vt_kernel_bare_backend),
                         [](const ::testing::TestParamInfo<const bios_backend*>& i) {
                             return std::string(i.param == &vt_kernel_backend ? "with_symbols" : "image_alone");
                         });

TEST(KernelEntryTable, RangesAreTheFunctionsExtents) {
    // Functions of the kernel, each ending where the next one starts (k_slot_writes has
    // loads whose delay slot writes their register: translated, not refused).
    const char* order[][2] = {{"kernel_a0", "kernel_b0"}, {"k_add3", "k_sum"}, {"k_slot_writes", "k_nested"},
                              {"k_nested", "k_patchable"}, {"k_changeable", "k_handler"}};
    for (const auto& f : order) {
        const kernel_entry_row* r = entry_row(vt_kernel_backend, phys(sym(f[0])));
        ASSERT_NE(r, nullptr) << f[0];
        EXPECT_EQ(r->range_start, phys(sym(f[0]))) << f[0];
        EXPECT_EQ(r->range_end, phys(sym(f[1]))) << f[0];
    }
    // A resume label's row carries its function's range.
    const uint32_t ret = phys(sym("k_nested")) + 20;  // after the call and its slot
    const kernel_entry_row* r = entry_row(vt_kernel_backend, ret);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->range_start, phys(sym("k_nested")));
}

TEST(KernelEntryTable, PatchRangeFromTheOptionWithItsEndAnEntry) {
    const bios_backend& b = vt_kernel_backend;
    ASSERT_EQ(b.patch_range_count, 1u);
    const auto* p = static_cast<const kernel_patch_range*>(b.patch_ranges);
    EXPECT_EQ(p[0].start, phys(sym("kpatch_lo")));
    EXPECT_EQ(p[0].end, phys(sym("kpatch_hi")));
    EXPECT_EQ(row_of(b, sym("kpatch_lo")), nullptr) << "patchable code is the interpreter's";
    EXPECT_NE(row_of(b, sym("kpatch_hi")), nullptr) << "where the interpreter hands back";
    EXPECT_NE(entry_row(b, phys(sym("kpatch_hi"))), nullptr);
    EXPECT_EQ(vt_kernel_bare_backend.patch_range_count, 0u);
}

TEST(KernelRows, KeysAreRamAddressesAndTheCopyInTheImageTranslatesToThem) {
    const bios_backend& b = vt_kernel_backend;
    const uint32_t k_add3 = sym("k_add3");
    const bios_dispatch_row* at_ram = row_of(b, k_add3);
    ASSERT_NE(at_ram, nullptr);
    EXPECT_EQ(at_ram->key, phys(k_add3));
    EXPECT_EQ(row_of(b, phys(k_add3)), at_ram);
    const uint32_t in_image = 0xBFC00000u + b.descriptor->kbless_rom_off + (phys(k_add3) - b.descriptor->kbless_ram_lo);
    EXPECT_EQ(row_of(b, in_image), at_ram);
    EXPECT_EQ(bios_dispatch_canonical(at_ram->key), phys(k_add3)) << "kernel code is known by its RAM address";
}

// Resume labels of kernel code are named by the kernel's copy in the image; the
// function writes its RAM address as the current entry.
TEST(KernelRows, ResumeLabelsAreNamedByTheCopyInTheImage) {
    const std::string text = text_of(VT_KERNEL_NATIVE_C);
    const bios_descriptor& d = *vt_kernel_backend.descriptor;
    const uint32_t fn = phys(sym("k_nested")), ret = fn + 20;  // the call's return point
    char stub[96], entry[64];
    std::snprintf(stub, sizeof stub, "cpu->pc = 0x%08Xu; F_%08X(cpu);", 0xBFC00000u + d.kbless_rom_off + (ret - d.kbless_ram_lo), fn);
    std::snprintf(entry, sizeof entry, "dispatch_current_entry = 0x%08Xu;", fn);
    EXPECT_NE(text.find(stub), std::string::npos) << stub;
    EXPECT_NE(text.find(entry), std::string::npos) << entry;
}

// From the image alone: the trampolines, the constant jumps and the mirrors give the
// entries; functions reached only through the kernel's own tables are not guessed.
TEST(ImageAlone, EntriesAreTheProvenOnes) {
    const bios_backend& b = vt_kernel_bare_backend;
    for (const char* f : {"kernel_a0", "kernel_b0", "kernel_c0", "k_add3", "rom_leaf", "leaf_via_kseg0"})
        EXPECT_NE(row_of(b, sym(f)), nullptr) << f;
    for (const char* f : {"k_sum", "k_delay", "k_nested", "k_patchable"}) EXPECT_EQ(row_of(b, sym(f)), nullptr) << f;
    const std::string text = text_of(VT_KERNEL_BARE_C);
    EXPECT_EQ(text.find("F_9FC"), std::string::npos) << "ROM code is translated at KSEG1 only";
    EXPECT_EQ(text.find("F_1FC"), std::string::npos);
    EXPECT_EQ(text.find("F_80000"), std::string::npos) << "kernel code is translated at its physical address";
}

// The compiled-in form carries the same tables under the names the runtime links.
TEST(CompiledInForm, NamesTheKernelTables) {
    const std::string text = text_of(VT_KERNEL_OWN_C);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, std::regex("generated_kernel_entry_count = ([0-9]+);")));
    EXPECT_EQ(uint32_t(std::stoul(m[1])), vt_kernel_backend.kernel_entry_count);
    EXPECT_NE(text.find("const void* const generated_kernel_entries = kernel_entries;"), std::string::npos);
    EXPECT_NE(text.find("const void* const generated_patch_ranges = patch_ranges;"), std::string::npos);
    EXPECT_NE(text.find("const uint32_t generated_patch_range_count = 1;"), std::string::npos);
    char window[96];
    const bios_descriptor& d = *vt_kernel_backend.descriptor;
    std::snprintf(window, sizeof window, ".kbless_ram_lo = 0x%08Xu, .kbless_ram_hi = 0x%08Xu, .kbless_rom_off = 0x%08Xu",
                  d.kbless_ram_lo, d.kbless_ram_hi, d.kbless_rom_off);
    EXPECT_NE(text.find(window), std::string::npos) << window;
}

}  // namespace
