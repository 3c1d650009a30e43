/*
 * Holds one registered netplay profile and the state chosen for it, answers queries about both and
 * hashes them into one identity. Several queries fall back to fixed answers while no profile is
 * registered. The view mode and settings setters reject what the profile does not allow and leave
 * the state as it was. The digest reads the stored view mode, loading mode and settings text, so
 * these must be set before it is taken.
 */
#include "mods/title_netplay.h"

#include <cstring>

#include "mods/packages/mod_values.h"

namespace {

// Constant-initialised, so that a provider's static initialiser may register before this
// file's dynamic initialisation runs.
constinit const TitleNetplayProfile* registered = nullptr;

struct TitleState {
    bool active = false;
    int view_mode = 0;
    bool resident_assets = false;
    std::string settings_text;  // up to 64 lowercase hexadecimal digits
};
TitleState title;

// The text lowered when it is empty or 64 hexadecimal digits; false otherwise.
bool lowered_identity(const char* text, std::string* out) {
    // On a bad digit out is left partly filled, so callers use it only on success.
    const size_t n = std::strlen(text);
    if (n != 0 && n != 64) return false;
    out->clear();
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'F') c = char(c - 'A' + 'a');
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
        out->push_back(c);
    }
    return true;
}

// Keeps the terminating zero as a separator, so "ab" then "c" differs from "a" then "bc"; null
// counts as empty text.
void put(MorvelantV4::ModBytes& b, const char* text) {
    const char* t = text ? text : "";
    b.insert(b.end(), t, t + std::strlen(t) + 1);
}

}  // namespace

extern "C" {

void mod_title_netplay_register(const TitleNetplayProfile* profile) { registered = profile; }
const TitleNetplayProfile* mod_title_netplay_plugin(void) { return registered; }
int mod_title_netplay_active(void) { return registered && title.active; }
void mod_title_netplay_set_active(int flag) { title.active = registered && flag; }
int mod_title_netplay_ready(void) { return !mod_title_netplay_active() || registered->ready != 0; }
int mod_title_netplay_has_state_probe(void) { return mod_title_netplay_active() && registered->state_probe; }
int mod_title_netplay_state_probe(void) {
    return mod_title_netplay_has_state_probe() ? registered->state_probe() : 0;
}
int mod_title_netplay_renderer_ok(int kind) { return !(mod_title_netplay_needs_retained_textures() && kind != 1); }
int mod_title_netplay_needs_retained_textures(void) {
    return registered && registered->needs_retained_textures != 0;
}
int mod_title_netplay_allows_delay_sync(void) { return !registered || registered->allows_delay_sync != 0; }

// The range test comes before the shift. With view_modes 5, modes 0 and 2 are taken and mode 1 is
// refused, leaving the current one.
int mod_title_netplay_select_view_mode(int mode) {
    if (!registered || mode < 0 || mode > 2 || !(registered->view_modes & (1u << mode))) return 0;
    title.view_mode = mode;
    return 1;
}
int mod_title_netplay_view_mode(void) { return title.view_mode; }
void mod_title_netplay_set_loading_mode(int flag) { title.resident_assets = flag != 0; }
int mod_title_netplay_loading_mode(void) { return title.resident_assets; }

int mod_title_netplay_set_settings_text(const char* text) {
    if (!text) return 0;
    // Empty text clears the setting even without a profile; a full identity needs one that
    // declares a settings package or a loading plugin.
    if (!*text) {
        title.settings_text.clear();
        return 1;
    }
    const TitleNetplayProfile* p = registered;
    std::string lowered;
    if (std::strlen(text) != 64 || !p || (!p->settings_package && !p->loading_plugin) ||
        !lowered_identity(text, &lowered))
        return 0;
    title.settings_text = lowered;
    return 1;
}
const char* mod_title_netplay_settings_text(void) { return title.settings_text.c_str(); }

// Without a profile the lowered text is handed back, so empty stays empty. With one, the SHA-256
// covers its fields in a fixed order; a change of that order or of the leading tag changes the
// digest, and machines that compare it would disagree.
int mod_title_profile_digest(const char* text, char* out) {
    std::string lowered;
    if (!out || !text || !lowered_identity(text, &lowered)) return 0;
    const TitleNetplayProfile* p = registered;
    if (!p) {
        std::memcpy(out, lowered.c_str(), lowered.size() + 1);
        return 1;
    }
    MorvelantV4::ModBytes b;
    put(b, "psx-trusted-netplay-profile-v1");
    put(b, lowered.c_str());
    put(b, p->simulation_plugin);
    put(b, p->profile_id);
    const uint8_t modes = uint8_t(p->view_modes & 0xFF);
    b.push_back(modes);
    // A view mode left over from earlier counts only when the profile offers any modes.
    b.push_back(modes ? uint8_t(title.view_mode) : 0);
    for (uint32_t flag : {p->allows_delay_sync, p->ready, p->boot_override, p->needs_retained_textures})
        b.push_back(flag ? 1 : 0);
    put(b, title.view_mode != 0 ? p->renderer_plugin : nullptr);
    if (p->settings_package)
        for (const char* t : {p->settings_package, p->settings_feature, title.settings_text.c_str(),
                              p->renderer_plugin, p->renderer_option, p->renderer_value})
            put(b, t);
    if (p->loading_plugin) {
        b.push_back(title.resident_assets ? 1 : 0);
        for (const char* t : {p->loading_package, p->loading_feature, p->loading_plugin, title.settings_text.c_str()})
            put(b, t);
    }
    const std::string digest = MorvelantV4::sha256_hex(b);
    std::memcpy(out, digest.c_str(), digest.size() + 1);
    return 1;
}

}  // extern "C"

namespace MorvelantV4 {

// The profile and the view mode survive this reset.
void mod_title_netplay_reset() {
    title.active = false;
    title.resident_assets = false;
    title.settings_text.clear();
}

int mod_title_view_mode_of_aspect(int32_t width, int32_t height) {
    if (width < 1 || height < 1) return 0;
    const int64_t w = width, h = height;
    // Cross-multiplied in 64 bits, so the test is exact: 1920x1080 gives 17280 on both sides for
    // 16:9, while 2560x1080 gives 23040 against 22680 for 21:9 and falls to 0.
    if (w * 9 == h * 21) return 2;
    return w * 9 == h * 16 ? 1 : 0;
}

}  // namespace MorvelantV4
