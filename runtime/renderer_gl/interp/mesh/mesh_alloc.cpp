/*
 * Wraps malloc, realloc and free behind one gate shared by all callers, which is asked about the
 * final size before memory is requested.
 */
#include "renderer_gl/interp/mesh/mesh_alloc.h"

#include <cstdlib>

namespace {
MeshAllocGate alloc_gate = nullptr;
void* alloc_context = nullptr;

bool allowed(size_t bytes) { return !alloc_gate || alloc_gate(bytes, alloc_context); }
}  // namespace

extern "C" {

void* mesh_alloc(size_t bytes) { return allowed(bytes) ? std::malloc(bytes ? bytes : 1) : nullptr; }

void mesh_free(void* memory) { std::free(memory); }

int mesh_grow(void** memory, size_t* capacity, size_t bytes, int by_half) {
    // Testing *memory as well makes a null buffer get memory even for zero bytes.
    if (*capacity >= bytes && *memory) return 1;
    size_t size = bytes;
    // From capacity 100, a request for 120 gives 150.
    if (by_half && *capacity / 2 + *capacity > size) size = *capacity / 2 + *capacity;
    if (!allowed(size)) return 0;
    void* grown = std::realloc(*memory, size ? size : 1);
    if (!grown) return 0;
    *memory = grown;
    *capacity = size;
    return 1;
}

void mesh_alloc_set_gate(MeshAllocGate gate, void* context) {
    alloc_gate = gate;
    alloc_context = context;
}
}
