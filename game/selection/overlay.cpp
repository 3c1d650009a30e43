// The selection wheel's overlay: everything on the foreground list with the current font.
#include "game/selection/overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "game/selection/selection.h"

namespace vantorque::selection {
namespace {

// Colours are packed with alpha in the top byte, then blue, green and red: 0x6E000000 is black at
// 110 of 255.
constexpr ImU32 kDim = 0x6E000000u, kAccentWeapons = 0xFF94E76Eu, kAccentPowers = 0xFFFFC07Bu;
constexpr ImU32 kFillUnavailable = 0xE61F1B17u, kFillWeapon = 0xF633561Au, kFillPower = 0xF66C421Bu,
                kFillOther = 0xF22B241Du;
constexpr ImU32 kOutline = 0xDC5F5648u, kName = 0xFFF4F1EAu, kNameUnavailable = 0xFF797067u;
constexpr ImU32 kStateLine = 0xFFB8AC9Fu, kCentre = 0xF717120Cu, kSelectedName = 0xFFF9F5F1u;
constexpr ImU32 kDetail = 0xFFC9BFABu, kDetailUnavailable = 0xFF7D99EFu, kPointerRing = 0xDCFCF8F0u;
constexpr ImU32 kHelp = 0xFFF1ECE4u, kHelpSecond = 0xFFBCB2A4u;
constexpr int kSteps = 16;
// In radians, taken off both ends of a sector, so neighbours stand 0.024 apart.
constexpr float kGap = 0.012f;

// Screen y grows downwards, so angles run clockwise from the right.
ImVec2 at(const WheelGeometry& g, float angle, float radius) {
    return {g.cx + std::cos(angle) * radius, g.cy + std::sin(angle) * radius};
}

// The ring between the radii as quads; without anti-aliased fill, so neighbours meet
// without seams.
void fill_sector(ImDrawList* list, const WheelGeometry& g, float a0, float a1, ImU32 colour) {
    // The list is shared with other drawing, so its flags are put back at the end.
    const ImDrawListFlags flags = list->Flags;
    list->Flags &= ~ImDrawListFlags_AntiAliasedFill;
    for (int j = 0; j < kSteps; ++j) {
        const float b0 = a0 + float(j) * (a1 - a0) / kSteps, b1 = a0 + float(j + 1) * (a1 - a0) / kSteps;
        list->AddQuadFilled(at(g, b0, g.outer), at(g, b1, g.outer), at(g, b1, g.inner), at(g, b0, g.inner), colour);
    }
    list->Flags = flags;
}

void draw_entry(ImDrawList* list, const WheelGeometry& g, const WheelState& w, int i, ImU32 accent) {
    const WheelEntry& e = w.entries[i];
    const bool weapons = w.kind == kWeapons, selected = i == w.selected;
    float theta, a0, a1;
    sector_angles(i, w.entry_count, &theta, &a0, &a1);
    // Being unavailable comes before being selected: a locked entry under the pointer keeps its
    // dull fill and shows the selection by its thicker accent outline alone.
    const ImU32 fill = !e.available ? kFillUnavailable : selected ? (weapons ? kFillWeapon : kFillPower) : kFillOther;
    fill_sector(list, g, a0, a1, fill);
    list->PathArcTo({g.cx, g.cy}, g.outer, a0, a1, kSteps);
    list->PathStroke(selected ? accent : kOutline, 0, selected ? 3.0f : 1.0f);
    std::string name = e.name;
    // Breaks the name at its first space only, so "Weapon 10" takes two lines.
    if (const size_t space = name.find(' '); space != std::string::npos) name[space] = '\n';
    const ImVec2 label = at(g, theta, g.outer * 0.72f);
    draw_centred_text(list, name.c_str(), {label.x, label.y - g.text * 0.35f}, g.text,
                      e.available ? kName : kNameUnavailable);
    // The first match wins: an equipped weapon with a count shows its ammo, and only the accent
    // colour tells that it is equipped. A negative count means no ammo line.
    char state[40] = "";
    if (!e.available) std::snprintf(state, sizeof state, "Locked");
    else if (weapons && e.count >= 0) std::snprintf(state, sizeof state, "%d ammo", e.count);
    else if (e.equipped) std::snprintf(state, sizeof state, "Equipped");
    draw_centred_text(list, state, {label.x, label.y + g.text * 1.3f}, g.text * 0.72f, e.equipped ? accent : kStateLine);
}

}  // namespace

// Scales with the shorter side. At 1920 x 1080 the outer radius is about 367, the inner one 158
// and the text 29. At 640 x 360 the text would come to 9.7 and is held at 10.
WheelGeometry wheel_geometry(int width, int height) {
    const float outer = float(std::min(width, height)) * 0.34f;
    return {float(width) / 2, float(height) / 2, outer, outer * 0.43f, std::max(outer / 240.0f * 19.0f, 10.0f)};
}

// Entry 0 is centred straight up and the rest follow clockwise; with 8 entries, entry 2 points
// right. n must not be 0, which draw_wheel rules out beforehand.
void sector_angles(int i, int n, float* theta, float* a0, float* a1) {
    const float span = float(2 * M_PI) / float(n);
    *theta = float(i) * span - float(M_PI / 2);
    *a0 = *theta - span / 2 + kGap;
    *a1 = *theta + span / 2 - kGap;
}

// The text is measured as one box without wrapping. In a two-line name the box is centred and the
// shorter line starts at its left edge.
void draw_centred_text(ImDrawList* list, const char* text, ImVec2 centre, float size, ImU32 colour) {
    ImFont* font = ImGui::GetFont();
    const ImVec2 box = font->CalcTextSizeA(size, 10000.0f, 0.0f, text);
    list->AddText(font, size, {centre.x - box.x / 2, centre.y - box.y / 2}, colour, text);
}

void draw_wheel(int width, int height) {
    const WheelState& w = wheel_state();
    const int n = w.entry_count;
    if (w.kind == kClosed || n <= 0 || width <= 0 || height <= 0) return;
    ImDrawList* list = ImGui::GetForegroundDrawList();
    const WheelGeometry g = wheel_geometry(width, height);
    const bool weapons = w.kind == kWeapons;
    const ImU32 accent = weapons ? kAccentWeapons : kAccentPowers;
    const float f = g.text;
    // Later shapes cover earlier ones, so the dimming comes first and the centre disc after the
    // sectors.
    list->AddRectFilled({0, 0}, {float(width), float(height)}, kDim);
    for (int i = 0; i < n; ++i) draw_entry(list, g, w, i, accent);
    // Three pixels smaller than the ring's inner edge, which leaves a thin gap between them.
    list->AddCircleFilled({g.cx, g.cy}, g.inner - 3, kCentre, 80);
    draw_centred_text(list, weapons ? "WEAPONS" : "PSIONICS", {g.cx, g.cy - f * 2.5f}, f * 0.8f, accent);
    // With no valid selection the centre shows just the title.
    if (w.selected >= 0 && w.selected < n) {
        const WheelEntry& e = w.entries[w.selected];
        draw_centred_text(list, e.name.c_str(), {g.cx, g.cy}, f * 1.05f, kSelectedName);
        char detail[48];
        if (!e.available) std::snprintf(detail, sizeof detail, "Not acquired");
        else if (!weapons) std::snprintf(detail, sizeof detail, "%d psionic energy", e.count);
        else std::snprintf(detail, sizeof detail, "%s", e.equipped ? "Equipped" : "Release to equip");
        draw_centred_text(list, detail, {g.cx, g.cy + 2 * f}, f * 0.75f, e.available ? kDetail : kDetailUnavailable);
    }
    // A pointer nearer than 0.25 to the centre draws no dot. Beyond that only its direction
    // counts, as the dot sits at 94% of the outer radius.
    if (std::hypot(w.pointer_x, w.pointer_y) >= 0.25f) {
        const ImVec2 dot = at(g, std::atan2(w.pointer_y, w.pointer_x), g.outer * 0.94f);
        list->AddCircleFilled(dot, f * 0.3f, accent, 16);
        list->AddCircle(dot, f * 0.5f, kPointerRing, 16, 1.0f);
    }
    // Both help lines hang below the wheel by multiples of the text size: in a window 1080 high
    // they are centred near rows 948 and 991.
    draw_centred_text(list, "Hold selector, point, release to equip", {g.cx, g.cy + g.outer + f * 1.4f}, f * 0.85f,
                      kHelp);
    draw_centred_text(list, "Mouse / left stick / arrows / D-pad   |   Escape / right-click to cancel",
                      {g.cx, g.cy + g.outer + f * 2.9f}, f * 0.7f, kHelpSecond);
}

}  // namespace vantorque::selection
