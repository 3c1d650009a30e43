// The interpreter's way to the GTE: one pointer the GTE sets at start-up.
#include "core/cpu/cop2.h"

namespace {
const cop2_ops* current = nullptr;
}

extern "C" {

void cop2_set_ops(const cop2_ops* ops) { current = ops; }
const cop2_ops* cop2_get_ops(void) { return current; }

}  // extern "C"
