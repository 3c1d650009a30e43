// The MSNP writer, parser and fingerprint over the section registry.
#include "mods/state_sections.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "mods/hook_registry.h"
#include "mods/mod_runtime.h"

namespace {

constexpr uint32_t kMagic = 0x504E534Du;  // "MSNP"
constexpr uint32_t kFormat = 1;
constexpr size_t kHeader = 16, kEntryHeader = 12, kMaxBlob = 0x1000000, kMaxEntries = 64;

struct BootHook {
    std::string name;
    mod_boot_state_hook hook;
};

struct Registry {
    std::map<std::string, ModStateSectionOps> sections;  // byte order of the names
    std::vector<BootHook> boot;
};
// Built at the first call, so a registration made during another file's static initialisation
// finds a constructed registry.
Registry& R() {
    static Registry r;
    return r;
}

bool active(const std::string& name) { return mod_plan_has_package(name.c_str()) != 0; }

// The active non-optional sections, in registry order.
std::vector<const std::pair<const std::string, ModStateSectionOps>*> writable() {
    // The pointers lead into map nodes, which stay put while other sections come and go; erasing a
    // section or clearing the registry ends its pointer.
    std::vector<const std::pair<const std::string, ModStateSectionOps>*> out;
    for (const auto& entry : R().sections)
        if (!entry.second.optional && active(entry.first)) out.push_back(&entry);
    return out;
}

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Owns nothing: ops points into the registry and payload into the parsed blob, so both must
// outlive the entry.
struct Entry {
    const ModStateSectionOps* ops;
    const uint8_t* payload;
    uint32_t size;
};

// The parse rules; the entries in blob order when the blob stands.
bool parse(const uint8_t* blob, size_t length, std::vector<Entry>* entries) {
    if (!blob || length < kHeader || length > kMaxBlob) return false;
    const uint32_t count = le32(blob + 8);
    if (le32(blob) != kMagic || le32(blob + 4) != kFormat || le32(blob + 12) != 0) return false;
    const size_t need = writable().size();
    if (count < 1 || count > kMaxEntries || count < need) return false;
    size_t at = kHeader, met = 0;
    std::string last;
    for (uint32_t i = 0; i < count; ++i) {
        if (length - at < kEntryHeader) return false;
        const uint32_t version = le32(blob + at), name_len = le32(blob + at + 4), size = le32(blob + at + 8);
        at += kEntryHeader;
        // Each length is compared with what is left before it is subtracted, so nothing wraps.
        // With 12 bytes left, a name of 5 leaves 7 and a size of 8 is refused.
        if (name_len < 1 || name_len > 96 || name_len > length - at || size > length - at - name_len) return false;
        const std::string name(reinterpret_cast<const char*>(blob + at), name_len);
        const auto it = R().sections.find(name);
        if (it == R().sections.end() || it->second.version == 0 || it->second.version != version) return false;
        // Strictly rising names rule out duplicates, so met counts distinct sections and met ==
        // need at the end means that no active non-optional one is missing.
        if (i > 0 && !(last < name)) return false;
        if (!it->second.optional) {
            if (!active(name)) return false;
            ++met;
        }
        last = name;
        if (entries) entries->push_back({&it->second, blob + at + name_len, size});
        at += name_len + size;
    }
    return at == length && met == need;
}

// FNV-1a over the name and version of each counted section. Bits of mask stand for the optional
// sections with a non-zero version, in name order: with two of them, mask 2 counts the second
// only. Zero is kept for "no section counted".
uint32_t fingerprint(uint64_t mask) {
    uint32_t h = 0x811C9DC5u;
    bool any = false;
    uint32_t bit = 0;
    const auto take = [&h](const uint8_t* p, size_t n) {
        for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    };
    for (const auto& [name, ops] : R().sections) {
        bool counted;
        // An optional section of version 0 uses up no mask bit, which keeps the bits in step with
        // optional_count.
        if (!ops.optional) counted = active(name);
        else if (ops.version == 0) continue;
        else counted = (mask >> bit++) & 1;
        if (!counted) continue;
        any = true;
        take(reinterpret_cast<const uint8_t*>(name.c_str()), name.size() + 1);
        uint8_t v[4];
        put32(v, ops.version);
        take(v, 4);
    }
    if (!any) return 0;
    return h ? h : 1;
}

uint32_t optional_count() {
    uint32_t k = 0;
    for (const auto& [name, ops] : R().sections) k += ops.optional && ops.version ? 1 : 0;
    return k;
}

}  // namespace

extern "C" {

int mod_state_section_register(const char* name, const ModStateSectionOps* ops) {
    if (!name || !mod_group_name_valid(name) || !ops || !ops->size || !ops->write || !ops->validate || !ops->load)
        return 0;
    // emplace leaves an existing entry alone, so the first registration of a name wins until it is
    // unregistered.
    return R().sections.emplace(name, *ops).second ? 1 : 0;
}

int mod_state_section_unregister(const char* name) { return name && R().sections.erase(name) ? 1 : 0; }

int mod_state_boot_hook_register(const char* name, mod_boot_state_hook hook) {
    if (!name || !mod_group_name_valid(name) || !hook || R().boot.size() >= kMaxEntries) return 0;
    R().boot.push_back({name, hook});
    return 1;
}

void mod_state_registry_clear(void) { R() = Registry{}; }

int mod_state_sections_ready(void) {
    for (const auto& [name, ops] : R().sections)
        if (ops.ready && active(name) && !ops.ready()) return 0;
    return 1;
}

// Returns 1 with a null blob when there is nothing to write, so success alone does not mean a
// blob. Otherwise the caller owns the calloc'd memory and releases it with free.
int mod_state_sections_write(uint8_t** out, size_t* size) {
    if (!out || !size) return 0;
    *out = nullptr;
    *size = 0;
    if (!mod_state_sections_ready()) return 0;
    const auto sections = writable();
    if (sections.empty()) return 1;
    std::vector<uint32_t> sizes;
    size_t total = kHeader;
    for (const auto* s : sections) {
        // Sizes are fixed here and the layout follows them: one section with a 5-byte name and 100
        // bytes of state makes 16 + 12 + 5 + 100 = 133.
        sizes.push_back(s->second.size());
        total += kEntryHeader + s->first.size() + sizes.back();
        if (total > kMaxBlob) return 0;
    }
    // Zeroed memory also supplies the header's fourth word, which parse requires to be 0.
    uint8_t* blob = static_cast<uint8_t*>(std::calloc(total, 1));
    if (!blob) return 0;
    put32(blob, kMagic);
    put32(blob + 4, kFormat);
    put32(blob + 8, uint32_t(sections.size()));
    size_t at = kHeader;
    bool ok = true;
    for (size_t i = 0; i < sections.size() && ok; ++i) {
        const auto& [name, ops] = *sections[i];
        put32(blob + at, ops.version);
        put32(blob + at + 4, uint32_t(name.size()));
        put32(blob + at + 8, sizes[i]);
        std::memcpy(blob + at + kEntryHeader, name.data(), name.size());
        at += kEntryHeader + name.size();
        // The size is asked again because an answer that changed since the first pass would no
        // longer fit the space laid out.
        ok = ops.size() == sizes[i] && ops.write(blob + at, sizes[i]);
        at += sizes[i];
    }
    // The check: the same sections still active, ready and sized, the blob as a reader finds it.
    ok = ok && mod_state_sections_ready() && writable() == sections;
    for (size_t i = 0; i < sections.size() && ok; ++i) ok = sections[i]->second.size() == sizes[i];
    ok = ok && mod_state_sections_validate(blob, total);
    if (!ok) {
        std::free(blob);
        return 0;
    }
    *out = blob;
    *size = total;
    return 1;
}

uint32_t mod_state_sections_fingerprint(void) { return fingerprint(0); }

// Accepts a value made with any subset of the usable optional sections counted: 3 of them make 8
// masks, from none to all.
int mod_state_sections_fingerprint_matches(uint32_t value) {
    const uint32_t k = optional_count();
    if (k > 16) return fingerprint(0) == value;  // more masks than a load may try
    for (uint64_t m = 0; m < (uint64_t(1) << k); ++m)
        if (fingerprint(m) == value) return 1;
    return 0;
}

int mod_state_sections_validate(const uint8_t* blob, size_t length) {
    std::vector<Entry> entries;
    if (!parse(blob, length, &entries)) return 0;
    for (const Entry& e : entries)
        if (!e.ops->validate(e.payload, e.size)) return 0;
    return 1;
}

// Runs the parse rules but not the validate callbacks, so mod_state_sections_validate comes first;
// a blob that does not parse loads nothing. Optional sections are passed over.
void mod_state_sections_apply(const uint8_t* blob, size_t length) {
    std::vector<Entry> entries;
    if (!parse(blob, length, &entries)) return;
    for (const Entry& e : entries)
        if (!e.ops->optional) e.ops->load(e.payload, e.size);
}

void mod_state_boot_hooks(const uint8_t* state, size_t value) {
    if (!state || !value) return;
    std::vector<mod_boot_state_hook> ran;
    for (const BootHook& b : R().boot) {
        // This test comes before the repeat check, so a hook shared by two packages still runs
        // when only one of them is in the plan.
        if (!mod_plan_has_package(b.name.c_str())) continue;
        bool seen = false;
        for (mod_boot_state_hook h : ran) seen = seen || h == b.hook;
        if (seen) continue;
        ran.push_back(b.hook);
        b.hook(state, value);
    }
}

}  // extern "C"
