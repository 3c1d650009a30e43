#include "host/standins.h"

#include <cctype>
#include <system_error>

#include "config/game_config.h"
#include "config/settings_record.h"
#include "host/file_sha256.h"

namespace fs = std::filesystem;

int prescan_regional_args(int, const char* const*) { return -1; }

mod_audit_result mod_plugin_audit(const std::vector<std::string>& folders) {
    mod_audit_result r;
    for (const std::string& folder : folders) {
        std::error_code ec;
        if (fs::is_regular_file(fs::path(folder) / "mod.toml", ec))
            ++r.manifests;
        else
            r.manifest_errors.push_back(folder + ": no mod.toml");
    }
    return r;
}

bool vantorque_register_geometry_profile(const std::string&) { return true; }
void vantorque_apply_bindings(const user_settings&) {}
bool vantorque_start_language_disc() { return true; }

bool mods_prepare(std::string*) { return true; }
bool mods_apply_plan(std::string*) { return true; }
bool host_apply_mod_settings(bool) { return true; }
fs::path mods_private_cache_disc() { return {}; }

namespace {

std::string hex_digest(const uint8_t d[32]) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < 32; ++i) {
        s += digits[d[i] >> 4];
        s += digits[d[i] & 15];
    }
    return s;
}

bool same_hex(std::string a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

bool host_verify_required_disc(const fs::path& image, const game_config* game, std::string* refusal) {
    if (!game) return true;
    if (!game->required_disc_fps.empty()) {
        // The layout fingerprint belongs to the CD-ROM subsystem, which is not here yet.
        *refusal = "Cannot verify the required original disc layout. Select the original supported disc image.";
        return false;
    }
    if (game->required_disc_sha256.empty()) return true;
    uint8_t digest[32];
    if (file_sha256(image.string().c_str(), digest) != 0) {
        *refusal = "Cannot verify the required original disc. Select the original supported disc image.";
        return false;
    }
    const std::string hex = hex_digest(digest);
    for (const std::string& want : game->required_disc_sha256)
        if (same_hex(hex, want)) return true;
    *refusal = "Unsupported disc image. Use the verified original disc; apply changes through Mods. Disc SHA-256: " +
               hex;
    return false;
}

std::string inspect_disc_image(const fs::path&, std::string*) { return {}; }

bool savestate_request_load(int) { return false; }
