// The session record and the module's two pointers, for the session's own files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "texpacks/hashes_pack.h"
#include "texpacks/session/texpack_session.h"
#include "texpacks/tree_pack.h"

namespace texpack {

struct Session {
    std::string root;
    HashesPack* hashes = nullptr;
    ReplacementTreePack* tree = nullptr;
    bool replacements = false;
    bool dumping = false;
    bool dump_error = false;  // texture-page notes stop until dumping is switched again
    bool copy_pending = false;
    std::string last_error;
    std::vector<std::string> history;  // each diagnostic text that differed from the one before
    texpack_diag_info counters{};

    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    // The Hashes.ini pack first, then the tree pack, which drains its dumps.
    ~Session();
};

Session* current_session();
uint16_t* session_vram();
void render_sync(const char* reason);
// A textured draw as the tree pack takes it, its texel bounds (u from, v from, u to, v to)
// passed through the texture window; false for a draw that offers nothing.
bool texpage_record(int texpage, int palette_x, int palette_y, const int* bounds, uint32_t window, uint16_t* vram,
                    texpack_texpage_draw* out);

constexpr size_t kMessageSize = 256;

}  // namespace texpack
