// Fuzz entry of the replacement file name reader: any bytes, up to the first NUL, as a
// file name. A name it accepts must give a valid key whose canonical name reads back
// into the same key. The test program drives it; a fuzzing build links this file alone
// with the texture-pack library.
#include <cstddef>
#include <cstdint>
#include <string>

#include "texpacks/texture_key.h"

bool fuzz_replacement_name(const uint8_t* data, size_t size) {
    const std::string name(reinterpret_cast<const char*>(data), size);
    TextureKey key;
    if (!texpack_parse_replacement_name(name.c_str(), &key)) return true;
    if (!texpack_key_is_valid(key)) return false;
    const std::string canonical = texpack_dump_name(key);
    TextureKey again;
    return !canonical.empty() && canonical.size() < TEXPACK_NAME_BUFFER &&
           texpack_parse_replacement_name(canonical.c_str(), &again) == 1 && again == key;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_replacement_name(data, size)) __builtin_trap();
    return 0;
}
#endif
