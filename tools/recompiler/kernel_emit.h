// The kernel's part of the generated tables: the kernel entry table the runtime's
// kernel check reads (one row per compiled kernel row, with its function's extent) and
// the patch ranges.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "discover.h"
#include "image.h"
#include "kernel.h"

namespace recomp {

// The most entries the runtime's kernel check takes (with more it is off).
constexpr size_t kKernelCheckRows = 4096;

struct KernelEntry {
    uint32_t entry, range_start, range_end;  // physical
};

// The bytes the native code of a kernel function was made from, inside the window.
KernelEntry kernel_extent(const GuestImage& image, const Function& f, const KernelLayout& k);

struct KernelTables {
    std::string definitions;           // the arrays (static)
    std::string entries, patches;      // their names, or "NULL"
    size_t entry_count = 0, patch_count = 0;
};

// `rows` sorted by entry; names start with `prefix`.
KernelTables kernel_tables(const KernelLayout& k, const std::vector<KernelEntry>& rows, const std::string& prefix);

}  // namespace recomp
