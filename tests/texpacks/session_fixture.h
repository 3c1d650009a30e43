// The texture-pack session for the session tests: pack folders of both layouts on the
// disk, a VRAM of the test's own given to the session, the session ended at the close.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "hashes_fixture.h"
#include "texpacks/session/texpack_session.h"
#include "tree_fixture.h"

namespace texpack_test {

struct SessionResult {
    int ok = 0;
    std::string message;
};

inline SessionResult reload(const std::string& root, int replacements = 1, int dumping = 1) {
    char message[512] = "untouched";
    SessionResult r;
    r.ok = texpack_session_reload(root.c_str(), replacements, dumping, message, sizeof message);
    r.message = message;
    return r;
}

inline texpack_diag_info status() {
    texpack_diag_info d{};
    texpack_diag(&d);
    return d;
}

inline std::string uploads_at(int x, int y, int* count = nullptr) {
    static char text[16384];
    const int n = texpack_uploads_at(x, y, text, sizeof text);
    if (count) *count = n;
    return text;
}

inline int upload_count(int x, int y) {
    int n = 0;
    uploads_at(x, y, &n);
    return n;
}

// The session on the test's VRAM; ended (its dumps drained) when the test ends.
struct SessionTest : ::testing::Test {
    Vram vram;
    void SetUp() override {
        texpack_session_destroy();
        texpack_set_vram(vram.texels.data());
    }
    void TearDown() override {
        texpack_session_destroy();
        texpack_set_vram(nullptr);
    }
    // Paints the rectangle with fill(column, row) and tells the session of the upload.
    template <typename Fill>
    void upload(uint32_t x, uint32_t y, uint32_t w, uint32_t h, Fill fill) {
        vram.paint(x, y, w, h, fill);
        texpack_note_vram_upload(int(x), int(y), int(w), int(h));
    }
};

}  // namespace texpack_test
