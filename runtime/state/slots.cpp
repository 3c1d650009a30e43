// Slot folders per BIOS, slot file names, the one-time move of old slot files into
// the BIOS folders, thumbnails and the slot queries.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "gpu/display/gpu_display.h"
#include "platform/atomic_file.h"
#include "state/blob_internal.h"
#include "state/savestate.h"
#include "state/savestate_blob.h"
#include "state/slots_internal.h"

namespace fs = std::filesystem;

namespace savestate_detail {

// Filled by savestate_configure and the two token setters. Configuring leaves the tokens alone, so
// they may be set before it.
SlotIdentity identity;
// Shared with the service code, which queues and serves requests here; a change of the mods token
// can drop them.
Requests requests;

namespace {

constexpr size_t kNameBuffer = 600;
// Its presence in the root folder is what keeps the move from running again.
constexpr const char* kMarker = ".pst_bios_isolated";

std::string trimmed_root(const char* root) {
    // Cut to 511 characters, then stripped of trailing separators: "saves//" becomes "saves",
    // while a lone "/" is kept.
    std::string r = root ? std::string(root).substr(0, 511) : std::string();
    while (r.size() > 1 && (r.back() == '/' || r.back() == '\\')) r.pop_back();
    return r;
}

// The caller must make sure that from + n lies within the string.
bool all_hex(const std::string& s, size_t from, size_t n) {
    for (size_t i = from; i < from + n; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

// "state_" + 1-8 hex digits + "_slot" + 2 digits + ".pst".
bool legacy_name(const std::string& name) {
    // 18 is the shortest valid length: 6 for "state_", 1 hex digit, 5 for "_slot", 2 digits and 4
    // for ".pst".
    if (name.size() < 18 || name.compare(0, 6, "state_") != 0) return false;
    const size_t slot = name.find("_slot", 6);
    // Positions 7 to 14 leave room for 1 to 8 digits. In "state_1A2B_slot03.pst" the match is at
    // 10, so 4 digits are tested and "03.pst" remains. A name with a disc token fails here, as the
    // underscore is no hex digit.
    if (slot == std::string::npos || slot < 7 || slot > 14 || !all_hex(name, 6, slot - 6)) return false;
    const std::string rest = name.substr(slot + 5);
    return rest.size() == 6 && std::isdigit(static_cast<unsigned char>(rest[0])) &&
           std::isdigit(static_cast<unsigned char>(rest[1])) && rest.compare(2, 4, ".pst") == 0;
}

// Picks the BIOS folder from the first 12 bytes: magic, version and BIOS word, in little-endian
// order. A file that is too short, has another version or carries a different word goes to
// scph1001, as does everything when open_bios_word is 0.
const char* legacy_tag(const fs::path& file, uint32_t open_bios_word) {
    uint8_t head[12] = {};
    std::ifstream in(file, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return "scph1001";
    const uint32_t version = get_le32(head + 4);
    const bool ours = get_le32(head) == SAVESTATE_MAGIC && version >= 7 && version <= 10;
    return ours && open_bios_word && get_le32(head + 8) == open_bios_word ? "openbios" : "scph1001";
}

void isolate_legacy(const std::string& root, uint32_t open_bios_word) {
    std::error_code ec;
    const fs::path base(root);
    if (fs::exists(base / kMarker, ec)) return;
    fs::create_directories(base, ec);
    int moved = 0, skipped = 0;
    // The names are collected first, because renaming files while the iterator walks the same
    // folder could make it miss entries or see them twice.
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(base, ec))
        if (e.is_regular_file(ec) && legacy_name(e.path().filename().string())) files.push_back(e.path());
    for (const fs::path& file : files) {
        const fs::path folder = base / legacy_tag(file, open_bios_word);
        fs::create_directories(folder, ec);
        const fs::path target = folder / file.filename();
        std::error_code move_ec;
        // A file already in the BIOS folder wins; the old one stays in the root and counts as
        // skipped.
        if (fs::exists(target, move_ec)) {
            ++skipped;
            continue;
        }
        fs::rename(file, target, move_ec);
        move_ec ? ++skipped : ++moved;
    }
    char text[128];
    const int n = std::snprintf(text, sizeof text, "morvelant-pst-bios-isolated-v1\nmoved=%d\nskipped=%d\n", moved, skipped);
    const platform_bytes piece{text, size_t(n)};
    // Written even when files were skipped or none were found, so those left behind are not tried
    // again at the next start.
    platform_atomic_replace((base / kMarker).string().c_str(), &piece, 1);
    if (moved || skipped) {
        std::printf("morvelant: savestate BIOS isolate — migrated %d legacy .pst (skipped %d) under %s\n", moved,
                    skipped, root.c_str());
        std::fflush(stdout);
    }
}

// Reports and changes nothing. The length test keeps out the bare "state_.pst", which has 10
// characters, and keeps the subtraction of 4 from wrapping.
void count_undiscerned(const std::string& dir) {
    std::error_code ec;
    int count = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        if (e.is_regular_file(ec) && name.compare(0, 6, "state_") == 0 && name.size() > 10 &&
            name.compare(name.size() - 4, 4, ".pst") == 0 && name.find("_disc") == std::string::npos)
            ++count;
    }
    if (count > 0) {
        std::printf("morvelant: %d savestate(s) in %s predate per-disc naming and are not listed; nothing in them "
                    "says which disc they were taken on, so rename with the disc token to use one.\n",
                    count, dir.c_str());
        std::fflush(stdout);
    }
}

// Upper case is refused, so one digest cannot lead to two different file names.
bool lower_hex_digest(const char* s) {
    if (std::strlen(s) != 64) return false;
    for (const char* p = s; *p; ++p)
        if (!((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'f'))) return false;
    return true;
}

}  // namespace

// With dir "saves/scph1001", entry word 0x80010000, disc 2, no mods and slot 3, the state file is
// "saves/scph1001/state_80010000_disc2_slot03.pst". An empty result means the slot has no usable
// path, and callers test for it.
std::string slot_file(int slot, const char* extension) {
    if (!slot_usable(slot)) return {};
    char name[kNameBuffer];
    const int n = std::snprintf(name, sizeof name, "%s%sstate_%08X%s%s_slot%02d.%s", identity.dir.c_str(),
                                identity.dir.empty() ? "" : "/", identity.entry_word, identity.disc_token.c_str(),
                                identity.mods_token.c_str(), slot, extension);
    // A name that did not fit is given up, since a cut one could belong to another slot or lack
    // its extension.
    return n > 0 && size_t(n) < sizeof name ? std::string(name) : std::string();
}

bool slot_usable(int slot) {
    return slot >= 0 && slot < SAVESTATE_SLOTS && identity.configured && identity.plan_verified;
}

// The generation moves once even if a save and a load were both waiting, so pollers see that their
// request is over. The notice hook is not called.
void drop_requests() {
    Requests& r = requests;
    if (r.save_slot >= 0 || r.load_slot >= 0) ++r.generation;
    r.save_slot = r.load_slot = r.deferred_slot = -1;
    r.pending = false;
    r.wait = "";
}

}  // namespace savestate_detail

using namespace savestate_detail;

extern "C" {

// With a tag, the states live in a folder of that name below the root and old files are moved in
// first; without one, the root itself is used. An empty root leaves dir empty, and slot names are
// then relative to the working directory.
void savestate_configure(const char* root, uint32_t bios_word, uint32_t entry_word, const char* bios_tag,
                         uint32_t open_bios_word) {
    identity.bios_word = bios_word;
    identity.entry_word = entry_word;
    identity.configured = true;
    identity.root = trimmed_root(root);
    identity.dir.clear();
    identity.tag.clear();
    if (identity.root.empty()) return;
    std::error_code ec;
    if (bios_tag && bios_tag[0]) {
        identity.tag = std::string(bios_tag).substr(0, 31);
        isolate_legacy(identity.root, open_bios_word);
        const std::string dir = identity.root + "/" + identity.tag;
        // A path of 512 characters or more falls back to the root folder.
        identity.dir = dir.size() < 512 ? dir : identity.root;
        fs::create_directories(identity.dir, ec);
        // Depends on savestate_set_disc_token having been called before this function.
        if (!identity.disc_token.empty()) count_undiscerned(identity.dir);
    } else {
        identity.dir = identity.root;
        fs::create_directories(identity.dir, ec);
    }
}

// Zero or a negative number clears the token, so names carry no disc part.
void savestate_set_disc_token(int disc_number) {
    identity.disc_token = disc_number > 0 ? "_disc" + std::to_string(disc_number) : std::string();
}

// No digest means no mods and counts as verified. A malformed digest gives an unverified plan,
// which makes slot_usable refuse every slot until a good one is set.
int savestate_set_mods_token(const char* digest) {
    std::string token;
    bool verified = true;
    if (digest && digest[0]) {
        verified = lower_hex_digest(digest);
        if (verified) token = std::string("_mods_") + digest;
    }
    // A waiting request was made under the old mods and would otherwise be served under the new
    // file name. Setting the same digest again leaves it waiting.
    if (verified != identity.plan_verified || token != identity.mods_token) drop_requests();
    identity.plan_verified = verified;
    identity.mods_token = token;
    return verified;
}

int savestate_slot_path(int slot, char* buffer, size_t size) {
    if (!buffer || !size) return 0;
    buffer[0] = 0;
    const std::string path = slot_file(slot, "pst");
    // The size must exceed the length to leave room for the terminator: a path of 40 characters
    // needs 41 bytes. On failure the buffer holds an empty string.
    if (path.empty() || path.size() >= size) return 0;
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return 1;
}

int savestate_slot_mtime(int slot, time_t* out) {
    const std::string path = slot_file(slot, "pst");
    std::error_code ec;
    // An empty file counts as no state. For a missing file file_size returns a huge value, so the
    // error code has to be tested as well.
    if (path.empty() || fs::file_size(path, ec) == 0 || ec) return 0;
    const auto when = fs::last_write_time(path, ec);
    if (ec) return 0;
    if (out)
        *out = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(when));
    return 1;
}

int savestate_slot_exists(int slot) { return savestate_slot_mtime(slot, nullptr); }

// The pointer belongs to identity.dir and may dangle after the next configure or reset.
const char* savestate_slot_dir(void) { return identity.dir.c_str(); }

void savestate_identity(uint32_t* bios_word, uint32_t* entry_word) {
    if (bios_word) *bios_word = identity.bios_word;
    if (entry_word) *entry_word = identity.entry_word;
}

// Non-null just while a state file is being written or loaded; the string is a local of that
// operation, so it must not be kept.
const char* savestate_current_path(void) { return requests.current_path; }

}  // extern "C"

namespace {
savestate_vram_sync_fn vram_sync = nullptr;
}

extern "C" void savestate_set_vram_sync(savestate_vram_sync_fn sync) { vram_sync = sync; }

bool savestate_detail::display_picture(uint32_t* pixels) {
    // Has to come before the pixels are read, so that a renderer can first bring VRAM up to date.
    if (vram_sync) vram_sync();
    GpuDisplayInfo info{};
    gpu_display_info(&info);
    // A size of 0 falls back to 320 by 240, so the scaling below still has a picture to cover.
    const int w = info.width ? info.width : 320, h = info.visible_height ? info.visible_height : 240;
    for (int y = 0; y < STATE_THUMB_HEIGHT; ++y)
        for (int x = 0; x < STATE_THUMB_WIDTH; ++x) {
            // Nearest-pixel scaling. The shift by 7 divides by 128, so at w = 320 column 64 reads
            // source column 160. A display that is off gives black.
            const uint32_t rgb =
                info.display_off ? 0 : gpu_display_pixel_rgb(&info, (w * x) >> 7, (h * y) / STATE_THUMB_HEIGHT);
            // The top byte is forced to 0xFF, which makes each pixel opaque whatever the source
            // held there.
            pixels[y * STATE_THUMB_WIDTH + x] = 0xFF000000u | (rgb & 0xFFFFFFu);
        }
    return !info.display_off;
}

extern "C" {

// The file is "PSTH", width and height, then 4 bytes per pixel, row by row. A display that is off
// still gets its black picture written, as the result of display_picture is not used.
int write_state_thumbnail(int slot) {
    const std::string path = slot_file(slot, "thumb");
    if (path.empty()) return 0;
    std::vector<uint32_t> picture(STATE_THUMB_WIDTH * STATE_THUMB_HEIGHT);
    display_picture(picture.data());
    std::vector<uint8_t> bytes(12 + 4 * picture.size());
    std::memcpy(bytes.data(), "PSTH", 4);
    put_le32(bytes.data() + 4, STATE_THUMB_WIDTH);
    put_le32(bytes.data() + 8, STATE_THUMB_HEIGHT);
    for (size_t i = 0; i < picture.size(); ++i) put_le32(bytes.data() + 12 + 4 * i, picture[i]);
    const platform_bytes piece{bytes.data(), bytes.size()};
    return platform_atomic_replace(path.c_str(), &piece, 1) == 0;
}

int read_state_thumbnail(int slot, uint32_t* pixels, int width, int height) {
    // There is no scaling on read, so the caller must ask for exactly the stored size.
    if (!pixels || width != STATE_THUMB_WIDTH || height != STATE_THUMB_HEIGHT) return 0;
    const std::string path = slot_file(slot, "thumb");
    if (path.empty()) return 0;
    std::ifstream in(path, std::ios::binary);
    uint8_t head[12];
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return 0;
    if (std::memcmp(head, "PSTH", 4) != 0 || get_le32(head + 4) != STATE_THUMB_WIDTH ||
        get_le32(head + 8) != STATE_THUMB_HEIGHT)
        return 0;
    // The whole body is read before the first pixel is copied, so a short file leaves the caller's
    // buffer untouched.
    std::vector<uint8_t> body(4 * STATE_THUMB_WIDTH * STATE_THUMB_HEIGHT);
    if (!in.read(reinterpret_cast<char*>(body.data()), std::streamsize(body.size()))) return 0;
    for (size_t i = 0; i < body.size() / 4; ++i) pixels[i] = get_le32(body.data() + 4 * i);
    return 1;
}

}  // extern "C"
