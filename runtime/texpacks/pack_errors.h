/* The problems a replacement-tree pack meets while it loads: every message is counted,
 * and their text is joined with "; " while it is shorter than 2048 characters, so a pack
 * full of bad files cannot grow it without bound. */
#ifndef MORVELANT_TEXPACKS_PACK_ERRORS_H
#define MORVELANT_TEXPACKS_PACK_ERRORS_H
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct ReplacementTreePack;

constexpr size_t TEXPACK_ERROR_TEXT_CAP = 2048;

struct PackErrorList {
    std::string text;
    uint64_t count = 0;
};

void texpack_add_pack_error(ReplacementTreePack& pack, std::string_view message);

/* The message into a caller's buffer with snprintf semantics (nothing for a null buffer
 * or size 0). */
void texpack_report(char* buffer, size_t size, std::string_view message);
/* The same, for operations whose failure result is -1. */
inline int texpack_fail_with(char* buffer, size_t size, std::string_view message) {
    texpack_report(buffer, size, message);
    return -1;
}

#endif
