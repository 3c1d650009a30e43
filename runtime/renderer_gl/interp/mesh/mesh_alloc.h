// Every allocation of the geometry library goes through here, so that a test can refuse any
// one of them and see the result that a failed allocation leaves.
#ifndef MORVELANT_INTERP_MESH_ALLOC_H
#define MORVELANT_INTERP_MESH_ALLOC_H
#include <cstddef>

// Answers whether an allocation of this many bytes may go ahead (0 refuses it).
typedef int (*MeshAllocGate)(size_t bytes, void* context);

extern "C" {
void* mesh_alloc(size_t bytes);
void mesh_free(void* memory);
// Grows *memory to hold at least `bytes` (never shrinks it): at least 1.5 times the old
// capacity when `by_half` is set, else exactly `bytes`. On failure nothing changes and 0 is
// returned; the old contents are kept either way.
int mesh_grow(void** memory, size_t* capacity, size_t bytes, int by_half);
// Null restores the plain allocator.
void mesh_alloc_set_gate(MeshAllocGate gate, void* context);
}
#endif
