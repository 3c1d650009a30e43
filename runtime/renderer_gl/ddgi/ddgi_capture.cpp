// Capture of the frame's 3D triangles per camera pose into two alternating slots, with
// the statistics of how well the poses reproject what the packets gave.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "devices/gte/pgxp/pgxp_vertex.h"
#include "gpu/gpu_queries.h"
#include "renderer_gl/ddgi/ddgi_capture_internal.h"

namespace {

// Turns polygon packets back into world-space triangles and collects them by camera pose.
// ddgi_capture_triangle looks up the recorded source of each corner, accepts the packet only if
// all corners share one pose, and lets open_pose choose the slot before the faces are appended. A
// newer pose closes a slot that has content, which then stays readable as the previous one while
// the other is refilled. Light cards enter the same slots through ddgi_drawing_slot and
// ddgi_slot_new_card, so both kinds share the state in `capture`.
constexpr uint32_t kNoPacket = 0xFFFFFFFFu;

DdgiCapture capture;
int env_ddgi = -1;
int forced = 0, shadows = 0, blobs = 0;

// Moves bit 10 up to the sign bit and shifts back arithmetically: 0x7FF becomes -1 and 1030
// becomes -1018.
int32_t sign11(uint32_t v) { return int32_t(v << 21) >> 21; }

struct SlotStats {
    int corners = 0, within = 0;
    double worst = 0.0;
};

SlotStats reproject(const ddgi_capture_slot& slot, const gte_pose& pose) {
    SlotStats st;
    for (int t = 0; t < slot.count; ++t) {
        const ddgi_face& f = slot.triangles[t];
        for (int c = 0; c < 3; ++c) {
            const double p[3] = {f.world[c][0], f.world[c][1], f.world[c][2]};
            double sx, sy, z;
            // Corners that cannot be projected, or whose depth is not more than half of h, are
            // left out of the statistics.
            if (!ddgi_project_point(&pose, p, &sx, &sy, &z) || !(pose.h < 2.0 * z)) continue;
            // Coordinates this close to the ends of the signed 11-bit range may have been
            // saturated, so they say nothing about the pose.
            if (std::abs(f.screen[c][0]) > 1022 || std::abs(f.screen[c][1]) > 1022) continue;
            // Measured from the pixel's centre along the worse axis. For a packet x of 100, a
            // projection of 100.7 is off by 0.2 and counts as within, while 101.2 is off by 0.7
            // and does not.
            const double err = std::fmax(std::fabs(sx - f.screen[c][0] - 0.5), std::fabs(sy - f.screen[c][1] - 0.5));
            ++st.corners;
            if (err <= 0.5) ++st.within;
            if (err > st.worst) st.worst = err;
        }
    }
    return st;
}

void finish_slot(ddgi_capture_slot& slot) {
    const uint32_t n = capture.finishes++;
    if (!ddgi_log_enabled()) return;
    gte_pose pose;
    SlotStats st;
    if (gte_vertex_result(slot.pose, &pose)) st = reproject(slot, pose);
    // The counter also advances while logging is off; with it on, one finished slot in 60 is
    // reported.
    if (n % 60 == 0)
        std::fprintf(stderr, "ddgi: pose %u triangles %d corners %d within a pixel %d worst %.2f stale %u\n",
                     slot.pose, slot.count, st.corners, st.within, st.worst, capture.stale);
}

void note_dropped() {
    ++capture.dropped;
    if (capture.told_full) return;
    capture.told_full = true;
    std::printf("morvelant: GL probe lighting *** capture slot full, further faces and cards dropped\n");
    std::fflush(stdout);
}

// Room for one more element of a slot array that doubles up to its bound.
template <typename T>
bool grow(T*& items, int count, int& capacity, int first, int bound) {
    // The capacity doubles from `first` and is cut to `bound`. False means either that the bound
    // is reached or that memory ran out, so callers compare the count with the bound before
    // reporting a full slot.
    if (count < capacity) return true;
    if (count >= bound) return false;
    int next = capacity ? capacity * 2 : first;
    if (next > bound) next = bound;
    void* moved = std::realloc(items, sizeof(T) * size_t(next));
    // On failure realloc leaves the old block alive, and the slot keeps its array, count and
    // capacity unchanged.
    if (!moved) return false;
    items = static_cast<T*>(moved);
    capacity = next;
    return true;
}

// Switches to a slot for `pose`; false when the primitive belongs to an older pose.
bool open_pose(uint32_t pose) {
    ddgi_capture_slot* slot = &capture.slots[capture.current];
    if (slot->pose == pose) return true;
    // Pose numbers are taken to rise, and 0 marks a slot that has not been opened. A lower number
    // is counted as stale and must not reopen a slot.
    if (slot->pose != 0 && pose < slot->pose) {
        ++capture.stale;
        return false;
    }
    // An empty slot is reused in place, so a pose that captured nothing does not push out the
    // previous slot's content.
    if (slot->count > 0 || slot->card_count > 0) {
        finish_slot(*slot);
        capture.previous = capture.current;
        capture.current ^= 1;
        slot = &capture.slots[capture.current];
    }
    // Only the counts are cleared. The arrays keep their memory and capacity for the next pose.
    slot->count = slot->card_count = 0;
    slot->flash_luma = slot->flash_x = slot->flash_y = 0.0f;
    slot->flash_rgb[0] = slot->flash_rgb[1] = slot->flash_rgb[2] = 0.0f;
    slot->sky_angle = 0.0;
    slot->pose = pose;
    return true;
}

void fill_corner(ddgi_face& f, int c, const uint32_t* words, int word, const uint64_t source, const gte_pose& pose) {
    const uint32_t opcode = words[0];
    double origin[3];
    ddgi_pose_origin(&pose, origin);
    // The source packs three signed 16-bit coordinates in its low 48 bits. The cast restores each
    // sign before the pose's origin is added.
    for (int a = 0; a < 3; ++a) f.world[c][a] = float(int16_t((source >> (16 * a)) & 0xFFFF) + origin[a]);
    const uint32_t xy = words[word];
    f.screen[c][0] = int16_t(sign11(xy & 0x7FF));
    f.screen[c][1] = int16_t(sign11((xy >> 16) & 0x7FF));
    const bool textured = (opcode >> 26) & 1, shaded = (opcode >> 28) & 1;
    // The texture word follows the vertex word; the bound keeps the read inside the 16 packet
    // words.
    const uint32_t uv = textured && word + 1 < 16 ? words[word + 1] : 0;
    f.uv[c][0] = uint8_t(uv & 0xFF);
    f.uv[c][1] = uint8_t((uv >> 8) & 0xFF);
    // A shaded packet has each corner's colour just before its vertex, which for a vertex at word
    // 1 is the command word itself. A flat packet gives every corner the colour in word 0.
    const uint32_t colour = shaded && word > 0 ? words[word - 1] : words[0];
    for (int a = 0; a < 3; ++a) f.colour[c][a] = uint8_t((colour >> (8 * a)) & 0xFF);
}

}  // namespace

DdgiCapture& ddgi_capture_state() { return capture; }

// Appending may move the array, so a returned pointer holds only until the next card is added to
// this slot. The new card is zeroed.
ddgi_card* ddgi_slot_new_card(ddgi_capture_slot& slot) {
    if (!grow(slot.cards, slot.card_count, slot.card_capacity, 256, DDGI_SLOT_CARDS)) {
        if (slot.card_count >= DDGI_SLOT_CARDS) note_dropped();
        return nullptr;
    }
    ddgi_card* card = &slot.cards[slot.card_count++];
    *card = ddgi_card{};
    return card;
}

ddgi_capture_slot* ddgi_drawing_slot(gte_pose* pose) {
    ddgi_capture_slot& slot = capture.slots[capture.current];
    GpuDrawAreaInfo area;
    gpu_draw_area_info(&area);
    if (slot.pose == 0 || slot.area_y0 != area.y1) return nullptr;
    if (!gte_vertex_result(slot.pose, pose)) return nullptr;
    return &slot;
}

extern "C" {

int ddgi_log_enabled(void) {
    if (env_ddgi < 0) {
        const char* v = std::getenv("PSX_DDGI");
        env_ddgi = v && v[0] == '1' ? 1 : 0;
    }
    return env_ddgi;
}

int ddgi_capture_enabled(void) { return forced || ddgi_log_enabled(); }
void ddgi_set_capture_forced(int on) { forced = on ? 1 : 0; }
void ddgi_set_blobs_hidden(int on) { blobs = on ? 1 : 0; }
void ddgi_set_shadows_wanted(int on) { shadows = on ? 1 : 0; }
int ddgi_shadows_wanted(void) { return shadows; }
int ddgi_blobs_hidden(void) { return blobs; }

void ddgi_capture_reset(void) {
    for (ddgi_capture_slot& s : capture.slots) {
        // The slots own these arrays through plain pointers, so they must be freed before the
        // assignment overwrites them. The forced, shadow and blob switches keep their values.
        std::free(s.triangles);
        std::free(s.cards);
        s = ddgi_capture_slot{};
    }
    capture = DdgiCapture{};
    env_ddgi = -1;
}

void ddgi_capture_triangle(const uint32_t* words, uint32_t packet_address, const int* vertex_words, int count) {
    if (!ddgi_capture_enabled() || (count != 3 && count != 4)) return;
    if (!words || packet_address == kNoPacket) return;
    uint64_t source[4];
    uint32_t pose_id = 0;
    // Every corner is checked before any slot is touched, so a packet with an unknown corner or
    // corners from two poses leaves the capture unchanged.
    for (int i = 0; i < count; ++i) {
        const int w = vertex_words[i];
        if (w < 0 || w >= 16) return;
        uint32_t key = 0;
        if (pgxp_mem_lookup(packet_address + 4u * uint32_t(w), words[w], &key, &source[i]) != 0) return;
        if (!(source[i] >> 63) || key == 0 || (i > 0 && key != pose_id)) return;
        pose_id = key;
    }
    if (!open_pose(pose_id)) return;
    ddgi_capture_slot& slot = capture.slots[capture.current];
    gte_pose pose;
    if (!gte_vertex_result(pose_id, &pose)) return;
    GpuDrawAreaInfo area;
    gpu_draw_area_info(&area);
    slot.area_x0 = area.x1;
    slot.area_y0 = area.y1;
    slot.area_x1 = area.x2;
    slot.area_y1 = area.y2;
    slot.offset_x = area.offset_x;
    slot.offset_y = area.offset_y;
    slot.sky_angle = 0.0;  // the GPU keeps no sky angle

    const uint32_t opcode = words[0];
    const bool textured = (opcode >> 26) & 1;
    // A quad becomes two triangles that share the edge between corners 1 and 2 and keep the same
    // winding.
    static constexpr int kCorners[2][3] = {{0, 1, 2}, {2, 1, 3}};
    for (int t = 0; t < (count == 4 ? 2 : 1); ++t) {
        if (!grow(slot.triangles, slot.count, slot.capacity, 4096, DDGI_SLOT_TRIANGLES)) {
            if (slot.count >= DDGI_SLOT_TRIANGLES) note_dropped();
            return;
        }
        ddgi_face& f = slot.triangles[slot.count++];
        f = ddgi_face{};
        for (int c = 0; c < 3; ++c) {
            const int v = kCorners[t][c];
            fill_corner(f, c, words, vertex_words[v], source[v], pose);
        }
        if (textured) {
            // The upper half of the first corner's texture word holds the palette, that of the
            // second corner's the texture page.
            f.clut = uint16_t(words[vertex_words[0] + 1] >> 16);
            f.page = uint16_t(words[vertex_words[1] + 1] >> 16);
        }
        f.flags = uint8_t((textured ? DDGI_FACE_TEXTURED : 0) | ((opcode >> 25) & 1 ? DDGI_FACE_SEMI : 0) |
                          ((opcode >> 24) & 1 ? DDGI_FACE_RAW : 0));
    }
}

}  // extern "C"
