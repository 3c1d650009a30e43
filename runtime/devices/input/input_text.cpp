/*
 * Passes the text to the platform's atomic replace as one piece and returns its result unchanged.
 */
#include "devices/input/input_text.h"

#include "platform/atomic_file.h"

namespace input_text {

int write_whole(const char* path, const std::string& text) {
    const platform_bytes piece{text.data(), text.size()};
    return platform_atomic_replace(path, &piece, 1);
}

}  // namespace input_text
