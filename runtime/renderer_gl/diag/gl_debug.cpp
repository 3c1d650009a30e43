// The debug message store: the driver may call back on a thread of its own, so the
// store is guarded by a spin lock.
#include "renderer_gl/diag/gl_debug.h"

#include <string.h>

#include <atomic>

namespace {

struct Store {
    GlDebugMessage entry[GL_DEBUG_STORE];
    int count = 0;
    unsigned overflow = 0;
};

// Holds the oldest messages first: the callback appends at entry[count], the reader takes
// entry[0].
Store store;
std::atomic_flag lock = ATOMIC_FLAG_INIT;

// The lock is not recursive, and a GL call may run the callback on the same thread, so no GL call
// may be made while a Guard lives.
struct Guard {
    Guard() {
        while (lock.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~Guard() { lock.clear(std::memory_order_release); }
};

}  // namespace

void GLAPIENTRY gl_debug_message_cb(GLenum, GLenum, GLuint id, GLenum severity, GLsizei, const GLchar* message,
                                    const void* user) {
    Guard g;
    // A full store keeps its sixteen older messages and only counts the newcomer.
    if (store.count == GL_DEBUG_STORE) {
        ++store.overflow;
        return;
    }
    GlDebugMessage& m = store.entry[store.count++];
    // strncpy leaves no terminator when the text fills the limit, so the last byte is set by hand.
    strncpy(m.text, message ? message : "", GL_DEBUG_TEXT - 1);
    m.text[GL_DEBUG_TEXT - 1] = '\0';
    m.id = id;
    m.severity = severity == GL_DEBUG_SEVERITY_HIGH ? 2 : 1;
    m.from_interpolation = user != nullptr;
}

namespace {

std::atomic<bool> game_output{false};

}  // namespace

int gl_debug_output_install(int from_interpolation) {
    const int version = epoxy_gl_version();
    if (version <= 42 && !epoxy_has_gl_extension("GL_KHR_debug")) return 0;
    glEnable(GL_DEBUG_OUTPUT);
    // With notifications and low severity switched off, what arrives is high or medium, stored as
    // 2 or 1.
    glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DEBUG_SEVERITY_NOTIFICATION, 0, nullptr, GL_FALSE);
    glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DEBUG_SEVERITY_LOW, 0, nullptr, GL_FALSE);
    glDebugMessageControl(GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR, GL_DONT_CARE, 0, nullptr, GL_FALSE);
    static int interpolation_mark;
    // Only the address matters: a non-null user pointer tells the callback that the message comes
    // from the interpolation context.
    glDebugMessageCallback(gl_debug_message_cb, from_interpolation ? &interpolation_mark : nullptr);
    if (!from_interpolation) game_output = true;
    return 1;
}

int gl_debug_output_installed(void) { return game_output.load() ? 1 : 0; }

void gl_debug_output_forget(void) { game_output = false; }

int gl_debug_message_take(GlDebugMessage* out, unsigned* overflow) {
    Guard g;
    // Handed over before the empty check, so the count is delivered even when no message waits.
    if (overflow) {
        *overflow = store.overflow;
        store.overflow = 0;
    }
    if (!store.count) return 0;
    if (out) *out = store.entry[0];
    memmove(&store.entry[0], &store.entry[1], sizeof(GlDebugMessage) * (size_t)(store.count - 1));
    --store.count;
    return 1;
}
