// Fuzz entry of the manifest reader: any bytes as manifest.toml. The reader answers true
// or false with a message behind the path; it never throws.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_folder.h"
#include "mods/packages/mod_package_manager.h"

bool fuzz_mod_manifest(const uint8_t* data, size_t size) {
    const auto path = fuzz_support::write_input("manifest.toml", data, size);
    MorvelantV4::ModPackage package;
    std::string error;
    if (MorvelantV4::ModPackageManager::read_manifest(path, package, &error)) return error.empty();
    return error.rfind(path.string() + ": ", 0) == 0;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_mod_manifest(data, size);
    return 0;
}
#endif
