#include "texpacks/pack_errors.h"

#include "texpacks/tree_pack.h"

void texpack_add_pack_error(ReplacementTreePack& pack, std::string_view message) {
    PackErrorList& list = pack.errors;
    ++list.count;
    // The test comes before the append: the text may pass the cap by its last message.
    if (list.text.size() >= TEXPACK_ERROR_TEXT_CAP) return;
    if (!list.text.empty()) list.text += "; ";
    list.text += message;
}
