#include "texpacks/pack_errors.h"

#include <cstdio>

#include "texpacks/tree_pack.h"

void texpack_add_pack_error(ReplacementTreePack& pack, std::string_view message) {
    PackErrorList& list = pack.errors;
    ++list.count;
    // The test comes before the append: the text may pass the cap by its last message.
    if (list.text.size() >= TEXPACK_ERROR_TEXT_CAP) return;
    if (!list.text.empty()) list.text += "; ";
    list.text += message;
}

void texpack_report(char* buffer, size_t size, std::string_view message) {
    if (buffer && size) std::snprintf(buffer, size, "%.*s", int(message.size()), message.data());
}
