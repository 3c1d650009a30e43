/* BIOS identification and backend preparation. */
#include "devices/boot/bios_ident.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/hash/checksum.h"
#include "devices/boot/preboot_host.h"

namespace fs = std::filesystem;

namespace {

// The CRC-32 values of the genuine images of the four models.
constexpr bios_catalogue_row kCatalogue[BIOS_CATALOGUE_ROWS] = {
    {"SCPH1001", "SCPH-1001", 0x37157331u, BIOS_IMAGE_BYTES},
    {"SCPH5500", "SCPH-5500", 0xFF3EEB8Cu, BIOS_IMAGE_BYTES},
    {"SCPH5501", "SCPH-5501", 0x8D8CB7E4u, BIOS_IMAGE_BYTES},
    {"SCPH5552", "SCPH-5552", 0xD786F0B9u, BIOS_IMAGE_BYTES},
};

struct BiosIdent {
    bios_catalogue_row rows[BIOS_CATALOGUE_ROWS];
};
BiosIdent make_ident() {
    BiosIdent b{};
    for (int i = 0; i < BIOS_CATALOGUE_ROWS; ++i) b.rows[i] = kCatalogue[i];
    return b;
}
BiosIdent B = make_ident();

// The backends built into the program itself, never listed as accepted images.
bool built_in(const bios_backend* b) { return b == bios_builtin_backend() || b == bios_interp_backend(); }

// Reads the whole file; false when it cannot be opened. *whole says it was read whole.
bool read_whole(const std::string& path, std::vector<uint8_t>* bytes, uint64_t* size, bool* whole) {
    *whole = false;
    std::error_code ec;
    std::ifstream in;
    if (!fs::is_directory(path, ec)) in.open(path, std::ios::binary | std::ios::ate);
    if (!in.is_open()) return false;
    const std::streamoff end = in.tellg();
    *size = end > 0 ? uint64_t(end) : 0;
    if (*size == 0 || *size > (64u << 20)) return true;
    bytes->resize(size_t(*size));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes->data()), std::streamsize(*size));
    *whole = uint64_t(in.gcount()) == *size;
    return true;
}

const bios_backend* backend_for(uint32_t crc, uint64_t size) {
    for (uint32_t i = 0; const bios_backend* b = bios_backend_at(i); ++i)
        if (b->descriptor && b->descriptor->size == size && b->descriptor->crc32 == crc) return b;
    return nullptr;
}

std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool build_from_catalogue(const std::string& path, const char* model, bool* prepared) {
    const std::string& root = preboot_bios_module_root();
    if (!preboot_bios_module_cached(path, root))
        preboot_report_error("Preparing your BIOS",
                             std::string(model) +
                                 " is not part of this build, so it will be compiled from your own image now. This "
                                 "happens once and can take a minute; the game starts when it finishes.");
    char error[256] = "";
    const bios_backend* built = preboot_build_bios_module(path, root, 1, error, sizeof error);
    if (built) {
        *prepared = bios_backend_select(built) != 0;
        return true;
    }
    preboot_warning_box("BIOS Not Prepared", std::string("Could not build a backend for this BIOS: ") + error +
                                                 "\n\nSee the log beside the executable. Clear the BIOS field to "
                                                 "play on the bundled OpenBIOS.");
    *prepared = false;
    return true;
}

}  // namespace

const bios_catalogue_row* bios_catalogue(void) { return B.rows; }
void bios_catalogue_set(const bios_catalogue_row rows[BIOS_CATALOGUE_ROWS]) {
    for (int i = 0; i < BIOS_CATALOGUE_ROWS; ++i) B.rows[i] = rows[i];
}
void bios_catalogue_restore(void) { B = make_ident(); }

const char* bios_catalogue_model(uint32_t crc, uint32_t size) {
    if (size != BIOS_IMAGE_BYTES) return nullptr;
    for (const bios_catalogue_row& row : B.rows)
        if (row.crc32 == crc) return row.model;
    return nullptr;
}

const bios_backend* read_bios_file(const std::string& path, uint32_t* crc, uint64_t* size) {
    std::vector<uint8_t> bytes;
    uint64_t n = 0;
    bool whole = false;
    if (!read_whole(path, &bytes, &n, &whole)) return nullptr;
    if (size) *size = n;
    if (!whole) return nullptr;
    const uint32_t c = crc32(bytes.data(), bytes.size());
    if (crc) *crc = c;
    return backend_for(c, n);
}

namespace {

std::string native_bios_text() {
    std::string text;
    auto add = [&](const std::string& item) { text += (text.empty() ? "" : ", ") + item; };
    for (uint32_t i = 0; const bios_backend* b = bios_backend_at(i); ++i)
        if (b->descriptor && !built_in(b))
            add(std::string(b->descriptor->image_id ? b->descriptor->image_id : "?") + " (" +
                std::to_string(b->descriptor->size / 1024) + " KB)");
    const std::string& root = preboot_bios_module_root();
    if (!root.empty() && preboot_bios_module_can_build(root))
        for (const bios_catalogue_row& row : B.rows)
            if (row.model && *row.model && text.find(row.model) == std::string::npos)
                add(std::string(row.model) + " (" + std::to_string(row.size / 1024) + " KB, built on first use)");
    return text;
}

bool interpreted_build() { return bios_backend_current() == bios_interp_backend(); }

}  // namespace

std::string accepted_bios_text() {
    const std::string text = native_bios_text();
    if (!text.empty()) return text;
    return interpreted_build() ? "any 512 KB image" : "(this build ships its own BIOS)";
}

std::string bios_requirement_text() {
    if (!interpreted_build()) return "This build requires the exact image it was compiled from: " + accepted_bios_text();
    const std::string native = native_bios_text();
    return native.empty() ? "Any 512 KB PlayStation BIOS image runs, in the interpreter"
                          : "Any 512 KB PlayStation BIOS image runs, in the interpreter unless this build has native "
                            "code for it: " + native;
}

bool prepare_bios_backend(const std::string& path) {
    uint32_t crc = 0;
    uint64_t size = 0;
    if (const bios_backend* b = read_bios_file(path, &crc, &size)) return bios_backend_select(b) != 0;
    const std::string& root = preboot_bios_module_root();
    const char* model = size == BIOS_IMAGE_BYTES ? bios_catalogue_model(crc, uint32_t(size)) : nullptr;
    if (!root.empty() && preboot_bios_module_can_build(root) && model) {
        bool prepared = false;
        build_from_catalogue(path, model, &prepared);
        return prepared;
    }
    // Any other console-sized image runs on the interpreter, which cannot crash on it.
    std::vector<uint8_t> bytes;
    bool whole = false;
    if (size == BIOS_IMAGE_BYTES && read_whole(path, &bytes, &size, &whole) && whole && size == BIOS_IMAGE_BYTES) {
        bios_interp_backend_describe(bytes.data(), uint32_t(bytes.size()));
        return bios_backend_select(bios_interp_backend()) != 0;
    }
    // Only a file the interpreter cannot take either gets here: say what it lacks rather
    // than claim compiled-in code.
    char what[160];
    std::error_code ec;
    if (!fs::exists(path, ec))
        std::snprintf(what, sizeof what, "That file does not exist");
    else if (!fs::is_regular_file(path, ec))
        std::snprintf(what, sizeof what, "That is not a file");
    else if (size == 0)
        std::snprintf(what, sizeof what, "That file is empty");
    else if (size != BIOS_IMAGE_BYTES)
        std::snprintf(what, sizeof what, "That file (%llu bytes, CRC32 %08X) is not a PlayStation BIOS image",
                      static_cast<unsigned long long>(size), crc);
    else
        std::snprintf(what, sizeof what, "That file could not be read whole");
    char text[768];
    std::snprintf(text, sizeof text, "%s: a console BIOS image is 512 KB (%u bytes).\n\n%s.", what,
                  unsigned(BIOS_IMAGE_BYTES), bios_requirement_text().c_str());
    preboot_warning_box("BIOS Mismatch", text);
    return false;
}

std::string bios_file_key(const std::string& path) {
    std::string stem = fs::path(path).stem().string();
    const size_t dash = stem.rfind('-');
    if (dash != std::string::npos) stem.erase(0, dash + 1);
    return upper(stem);
}

bool bios_file_matches_key(const std::string& path, const std::string& key) {
    if (key.empty()) return false;
    std::string ext = fs::path(path).extension().string();
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return (ext == ".bin" || ext == ".rom") && bios_file_key(path) == key;
}

std::string find_bios_by_key(const std::string& key, const std::string& folder) {
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec)) return {};
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::file_status st = it->symlink_status(ec);
        if (ec) break;
        if (fs::is_regular_file(st) && bios_file_matches_key(it->path().string(), key)) return it->path().string();
    }
    return {};
}
