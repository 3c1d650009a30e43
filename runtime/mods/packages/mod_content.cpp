// What one taking-part package contributes to the plan: derived discs, guarded writes,
// overlays with verified payloads, plugin activations and resources.
#include <algorithm>
#include <limits>

#include "mods/hook_registry.h"
#include "mods/packages/mod_media.h"
#include "mods/packages/mod_package_manager.h"
#include "mods/packages/mod_resolution.h"
#include "mods/packages/mod_values.h"

namespace MorvelantV4 {

namespace {

// Verified resources of one package visit, each loaded and hashed once however many
// overlays slice it. The file is the one the resource record names, a source recorded in
// the catalog state included, so that what is verified is what the plan lists.
class ResourcePayloadCache {
public:
    ResourcePayloadCache(const ModPackage& package, const ModSelection& selection, const ModPackageManager& manager)
        : package_(package), selection_(selection), manager_(manager) {}

    std::filesystem::path path_of(const ModResource& r) const {
        return package_.resource_path(selection_, r.feature, r.id, manager_.resource_source(package_.id, r.feature, r.id));
    }

    // Feature and id together form the key. A failed load is not kept, so the next overlay on the
    // same resource tries again and gets its own reason.
    bool load(const ModResource& r, ModPayload& out, std::string& reason) {
        const auto key = std::make_pair(r.feature, r.id);
        const auto cached = buffers_.find(key);
        if (cached != buffers_.end()) {
            out = cached->second;
            return true;
        }
        if (!load_verified_media(path_of(r), r.format, r.size, r.sha256, out, &reason)) return false;
        buffers_[key] = out;
        return true;
    }

private:
    // These are references, so the package, the selection and the manager must outlive the cache.
    // collect_package_content keeps it for a single call.
    const ModPackage& package_;
    const ModSelection& selection_;
    const ModPackageManager& manager_;
    std::map<std::pair<std::string, std::string>, ModPayload> buffers_;
};

// What the steps of one package visit share: they read p and s, append to plan, and load resources
// through the one cache.
struct Visit {
    const ModPackage& p;
    const ModSelection& s;
    ModResolution& plan;
    ResourcePayloadCache cache;

    bool active(const std::string& feature, const ModConditions& conditions) const {
        const ModFeature* f = p.find_feature(feature);
        return f && p.feature_enabled(s, *f) && conditions_hold(p, s, feature, conditions);
    }
    // The text brings its own ": " separator, giving "package/feature: reason". Recording an error
    // does not end the visit; the caller goes on with its next entry, so one run can report
    // several problems.
    void fail(const std::string& feature, const std::string& text) { plan.errors.push_back(p.id + "/" + feature + text); }
};

// Stable by order: equal orders keep manifest order.
template <class T>
std::vector<const T*> by_order(const std::vector<T>& entries, const std::function<bool(const T&)>& keep) {
    // The result points into entries, so that vector must not change while the result is in use.
    std::vector<const T*> out;
    for (const T& e : entries)
        if (keep(e)) out.push_back(&e);
    std::stable_sort(out.begin(), out.end(), [](const T* a, const T* b) { return a->order < b->order; });
    return out;
}

// Value of an option plus the addend, as the sum to encode.
bool option_sum(const Visit& v, const std::string& feature, const std::string& option, int64_t addend, int64_t& sum) {
    // False when the option's text is not a canonical integer or when the addition overflows 64
    // bits; sum must not be used then.
    int64_t value = 0;
    return parse_canonical_int64(v.p.option_value(v.s, feature, option), value) &&
           add_addend_checked(value, addend, sum);
}

// The LUI and ORI immediates of a 32-bit value: high half first.
std::pair<ModBytes, ModBytes> lui_ori_halves(int64_t sum) {
    // Each half is stored low byte first: 0x12345678 gives 34 12 for LUI and 78 56 for ORI. ORI
    // zero-extends its immediate, so the high half needs no carry correction.
    const auto u = uint32_t(sum);
    return {{uint8_t(u >> 16), uint8_t(u >> 24)}, {uint8_t(u), uint8_t(u >> 8)}};
}

bool fits_u32(int64_t sum) { return sum >= 0 && sum <= int64_t(std::numeric_limits<uint32_t>::max()); }

// Bytes that reach past the end of the guard count as different, since there is nothing to compare
// them with. With a guard of 4 bytes, 2 bytes at offset 3 are kept.
bool differs_from_guard(const ModBytes& guard, uint64_t offset, const ModBytes& bytes) {
    if (offset + bytes.size() > guard.size()) return true;
    return !std::equal(bytes.begin(), bytes.end(), guard.begin() + std::ptrdiff_t(offset));
}

// Builds the replacement as a copy of the guard with the encoded option value laid over it, so the
// bytes around the value stay as the guard has them. The write is moved into the plan only at the
// end; each earlier return leaves the plan without it.
void option_write(Visit& v, const ModPatch& patch, ModPlanWrite& w) {
    const std::string value = v.p.option_value(v.s, patch.feature, patch.option);
    const ModOption* o = v.p.find_option(patch.feature, patch.option);
    if (patch.omit_when_default && o && value == o->default_value) return;
    int64_t sum = 0;
    ModBytes bytes;
    const bool lui_ori = patch.encoding == ModValueEncoding::mips_lui_ori_u32;
    bool ok = option_sum(v, patch.feature, patch.option, patch.addend, sum);
    // The pair is two instruction words with their immediates at bytes 0-1 and 4-5, so the guard
    // must hold at least 6 bytes. value_offset plays no part for a pair.
    ok = ok && (lui_ori ? fits_u32(sum) && w.guard.size() >= 6 : encode_integer_value(patch.encoding, sum, bytes));
    ok = ok && (lui_ori || uint64_t(patch.value_offset) + bytes.size() <= w.guard.size());
    if (!ok) return v.fail(patch.feature, ": could not encode replace_from option " + patch.option);
    w.replacement = w.guard;
    if (lui_ori) {
        const auto [high, low] = lui_ori_halves(sum);
        std::copy(high.begin(), high.end(), w.replacement.begin());
        std::copy(low.begin(), low.end(), w.replacement.begin() + 4);
    } else {
        std::copy(bytes.begin(), bytes.end(), w.replacement.begin() + patch.value_offset);
    }
    // A result equal to the guard changes nothing and is dropped. With omit_when_default set it is
    // kept, because there the default value, skipped above, is what leaves the write out.
    if (w.replacement == w.guard && !patch.omit_when_default) return;
    v.plan.writes.push_back(std::move(w));
}

// Collects only the pieces that differ from the guard and emits them as one write. When a field
// cannot be encoded the function returns before the write reaches the plan, so no half-built patch
// is applied.
void sparse_write(Visit& v, const ModPatch& patch, ModPlanWrite& w) {
    auto add = [&](uint64_t offset, ModBytes bytes) {
        if (differs_from_guard(w.guard, offset, bytes)) w.sparse.push_back({offset, std::move(bytes)});
    };
    for (const ModPatchField& field : patch.fields) {
        const auto offset = uint64_t(field.offset);
        // Literal bytes win over an option when a field has both.
        if (!field.replace.empty()) {
            add(offset, field.replace);
            continue;
        }
        int64_t sum = 0;
        ModBytes bytes;
        const bool lui_ori = field.encoding == ModValueEncoding::mips_lui_ori_u32;
        bool ok = option_sum(v, patch.feature, field.option, field.addend, sum);
        ok = ok && (lui_ori ? fits_u32(sum) : encode_integer_value(field.encoding, sum, bytes));
        if (!ok) return v.fail(patch.feature, ": could not encode sparse field option " + field.option);
        if (lui_ori) {
            // The halves are added separately, so each is compared on its own. If the guard holds
            // 0x00010002 and the new value is 0x00010005, only the low half becomes an entry.
            auto [high, low] = lui_ori_halves(sum);
            add(offset, std::move(high));
            add(offset + 4, std::move(low));
        } else {
            add(offset, std::move(bytes));
        }
    }
    // When every field already matches the guard there is nothing to write, and that is not an
    // error.
    if (w.sparse.empty()) return;
    // Entries leave here in ascending offset; the stable sort keeps field order where two offsets
    // are equal.
    std::stable_sort(w.sparse.begin(), w.sparse.end(),
                     [](const ModPlanSparseEntry& a, const ModPlanSparseEntry& b) { return a.offset < b.offset; });
    v.plan.writes.push_back(std::move(w));
}

// The form is chosen in a fixed order: sparse fields first, then an option value, then the plain
// replacement bytes. In each case the patch's expected bytes become the guard.
void patch_write(Visit& v, const ModPatch& patch) {
    ModPlanWrite w{patch.target, uint64_t(patch.address), patch.expected, {}, {}, v.p.id, patch.feature};
    if (!patch.fields.empty()) return sparse_write(v, patch, w);
    if (!patch.option.empty()) return option_write(v, patch, w);
    w.replacement = patch.replace;
    v.plan.writes.push_back(std::move(w));
}

// Derived discs come only from a package whose first feature is legacy and on, with their
// conditions read against the "legacy" options. front() needs the package to have at least one
// feature.
void declarative_content(Visit& v) {
    const ModFeature& first = v.p.features.front();
    if (first.legacy && v.p.feature_enabled(v.s, first))
        for (const ModDerivedDisc& d : v.p.derived_discs)
            if (conditions_hold(v.p, v.s, "legacy", d.conditions))
                v.plan.derived_discs.push_back(
                    {d.kind, d.patch, d.patch_sha256, d.output_size, d.output_sha256, v.p.id});
    const auto patches = by_order<ModPatch>(v.p.patches, [&](const ModPatch& e) {
        return v.active(e.feature, e.conditions) && when_integer_holds(v.p, v.s, e);
    });
    for (const ModPatch* patch : patches) patch_write(v, *patch);
}

void builtin_content(Visit& v, const ModTakingPart& taking_part, const ModSelections& working) {
    const auto& registry = builtin_resolver_registry();
    // The provider name starts after the first eight characters of resolver. The string must be at
    // least that long, since substr throws when the start lies past the end.
    const auto found = registry.find(v.p.resolver.substr(8));
    // A missing provider was reported by the checks before.
    if (found == registry.end()) return;
    const ModResolverContext context{taking_part, working};
    // The general message is added only while the plan's error list is empty, so a resolver that
    // wrote its own reason is not reported twice.
    if (!found->second(v.p, v.s, context, v.plan.writes, v.plan.errors) && v.plan.errors.empty())
        v.plan.errors.push_back(v.p.id + ": built-in resolver failed");
}

// The payload is either a slice of a cached resource or the overlay's own file. Both ways meet at
// the same size and hash check, so the plan takes only bytes that match the overlay's record.
void overlay_content(Visit& v, const ModOverlay& o) {
    ModBytes payload;
    std::string reason;
    bool have = false;
    if (!o.resource.empty()) {
        const ModResource* r = v.p.find_resource(o.feature, o.resource);
        ModPayload loaded;
        // The signs are tested before the casts, as a negative number would turn into a huge
        // unsigned one. Offset 4096 with size 512 needs a resource of at least 4608 bytes.
        if (r && v.cache.load(*r, loaded, reason) && o.resource_offset >= 0 && o.size >= 0 &&
            uint64_t(o.resource_offset) + uint64_t(o.size) <= loaded->size()) {
            const auto from = loaded->begin() + o.resource_offset;
            payload.assign(from, from + o.size);
            have = true;
        }
        // A reason given by the loader is more exact and is kept; this text covers an unknown
        // resource and a slice outside the file.
        if (!have && reason.empty()) reason = "overlay resource is unavailable or out of bounds";
    } else {
        have = read_file_bytes(o.file, payload, &reason);
    }
    if (!have) return v.fail(o.feature, ": " + reason);
    const std::string sha = sha256_hex(payload);
    // The hash is taken over the slice itself, apart from the hash of the whole resource that the
    // cache checks.
    if (int64_t(payload.size()) != o.size || sha != o.sha256)
        return v.fail(o.feature, ": overlay payload changed after installation");
    v.plan.overlays.push_back({o.target, uint64_t(o.offset), std::move(payload), sha, o.expected_sha256, v.p.id, o.feature});
}

// A missing path is an error only for a required resource; an optional one is left out without a
// message.
void resource_content(Visit& v, const ModResource& r) {
    const auto path = v.cache.path_of(r);
    if (path.empty()) {
        if (r.required) v.fail(r.feature, ": required resource not selected: " + r.id);
        return;
    }
    ModPlanResource record{v.p.id, r.feature, r.id, path, r.format, r.sha256, nullptr};
    std::string reason;
    // A resource with a recorded hash is loaded and checked, and its payload travels with the
    // plan. One without a hash is listed by path only, with a null payload.
    if (!r.sha256.empty() && !v.cache.load(r, record.payload, reason))
        return v.fail(r.feature, ": " + r.id + ": " + reason);
    v.plan.resources.push_back(std::move(record));
}

}  // namespace

// The map is created on first use, so providers can register from static initialisers in other
// source files whatever order those run in.
std::map<std::string, ModBuiltinResolver>& builtin_resolver_registry() {
    static std::map<std::string, ModBuiltinResolver> registry;
    return registry;
}

// A second registration under the same name replaces the first.
void register_builtin_resolver(const std::string& provider, ModBuiltinResolver resolver) {
    builtin_resolver_registry()[provider] = std::move(resolver);
}

// Writes the value low byte first, so 0x1234 as u16le gives 34 12. Negative values and values too
// wide for the encoding are refused, and out is then empty.
bool encode_integer_value(ModValueEncoding encoding, int64_t value, ModBytes& out) {
    out.clear();
    int width = 0;
    switch (encoding) {
        case ModValueEncoding::u8: width = 1; break;
        case ModValueEncoding::u16le: width = 2; break;
        case ModValueEncoding::u32le: width = 4; break;
        case ModValueEncoding::mips_lui_ori_u32: return false;  // split by the callers
        // An encoding without a case of its own has no bytes to write, so zero succeeds with out
        // empty and other values fail.
        default: return value == 0;
    }
    // The shift leaves whatever does not fit: for two bytes 65535 leaves 0 and passes, 65536
    // leaves 1 and is refused. The width test keeps the shift below 64 bits, where it would be
    // undefined.
    if (value < 0 || (width < 8 && uint64_t(value) >> (8 * width))) return false;
    for (int i = 0; i < width; ++i) out.push_back(uint8_t(uint64_t(value) >> (8 * i)));
    return true;
}

// The builtin returns true on overflow, hence the negation. On false, out holds the wrapped sum
// and must not be used.
bool add_addend_checked(int64_t value, int64_t addend, int64_t& out) { return !__builtin_add_overflow(value, addend, &out); }

// Adds writes first, then overlays, plugins and resources. Problems go into plan.errors and do not
// stop the later steps, so the caller has to look at that list before using the plan.
void collect_package_content(const ModPackage& p, const ModSelection& s, const ModTakingPart& taking_part,
                             const ModSelections& working, bool skip_prepared_media, const ModPackageManager& manager,
                             ModResolution& plan) {
    Visit v{p, s, plan, ResourcePayloadCache(p, s, manager)};
    if (p.resolver == "declarative") declarative_content(v);
    else builtin_content(v, taking_part, working);
    // Applies only to packages that have prepare entries. It leaves out the overlays cut from
    // resources and the whole resource list, while overlays with a file of their own still go in.
    const bool skip_prepared = skip_prepared_media && !p.prepare.empty();
    const auto overlays = by_order<ModOverlay>(p.overlays, [&](const ModOverlay& e) {
        return !(skip_prepared && !e.resource.empty()) && v.active(e.feature, e.conditions) &&
               overlay_when_feature_holds(e, taking_part, working);
    });
    for (const ModOverlay* o : overlays) overlay_content(v, *o);
    const auto plugins = by_order<ModPlugin>(p.plugins, [&](const ModPlugin& e) { return v.active(e.feature, e.conditions); });
    for (const ModPlugin* plugin : plugins) {
        if (mod_group_has_content(plugin->id.c_str()))
            plan.plugins.push_back({plugin->id, p.id, plugin->feature, plugin->netplay_local_view, plugin->netplay_input,
                                    plugin->netplay_host_output, plugin->netplay_host_only});
        else
            v.fail(plugin->feature, ": trusted plugin is unavailable: " + plugin->id);
    }
    // Resources keep manifest order. An input_only resource is not listed, yet an overlay can
    // still take a slice of it through the cache.
    for (const ModResource& r : p.resources)
        if (!r.input_only && !skip_prepared && v.active(r.feature, r.conditions)) resource_content(v, r);
}

}  // namespace MorvelantV4
