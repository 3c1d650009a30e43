// manifest.toml's [[patch]] entries: guarded bytes in one of three forms (literal, option
// value, sparse fields), the sector and address range rules and the integer gate.
#include <cstdint>

#include "mods/packages/mod_manifest_keys.h"
#include "mods/packages/mod_values.h"

namespace MorvelantV4::manifest_reading {

namespace {

// Bytes per sector as the disc targets count them: 2352 for a raw sector, 2048 for its user data
// alone. check_range uses them to split a byte offset into a sector number and a position inside
// that sector.
constexpr int64_t kRawSector = 2352;
constexpr int64_t kUserSector = 2048;
// One past the highest 32-bit guest address, held in 64 bits so that this end value is itself
// representable.
constexpr int64_t kGuestSpace = int64_t(1) << 32;

// Gives null both for an id the feature does not declare and for an option of another type, so
// callers need one test for the two cases. The pointer leads into p.options and holds only while
// that list is unchanged.
const ModOption* integer_option(const ModPackage& p, const std::string& feature, const std::string& id) {
    const ModOption* o = p.find_option(feature, id);
    return o && o->type == ModOptionType::integer ? o : nullptr;
}

// Does (at, width) lie inside the guard? Both are non-negative here.
bool inside(const ModPatch& patch, int64_t at, int64_t width) {
    // Subtracting from the size, instead of adding at and width, keeps a huge manifest offset from
    // overflowing. With an 8-byte guard, at 6 and width 4 pass the first test and fail the second,
    // as only 2 bytes are left.
    return at <= int64_t(patch.expected.size()) && width <= int64_t(patch.expected.size()) - at;
}

// Needs patch.feature, target, address and expected filled beforehand, since the option lookup and
// the guard tests read them. It counts on refuse not returning: o is dereferenced right after its
// null test.
void read_replace_from(const toml::value& e, const ModPackage& p, ModPatch& patch) {
    if (p.format_version < 2) refuse("replace_from requires format_version 2");
    const toml::value& r = toml::find(e, "replace_from");
    refuse_unknown_keys(r, {"option", "encoding", "offset", "addend", "omit_when_default"},
                        "replace_from has unknown field: ");
    patch.option = toml::find<std::string>(r, "option");
    const std::string encoding = toml::find<std::string>(r, "encoding");
    patch.value_offset = lenient_int(r, "offset", 0);
    patch.addend = lenient_int(r, "addend", 0);
    patch.omit_when_default = lenient_bool(r, "omit_when_default", false);
    if (patch.value_offset < 0) refuse("replace_from offset must not be negative");
    if (!parse_value_encoding(encoding, patch.encoding)) refuse("replace_from encoding is unsupported");
    const bool mips = patch.encoding == ModValueEncoding::mips_lui_ori_u32;
    if ((mips || patch.omit_when_default) && p.format_version < 3)
        refuse("typed MIPS encodings and omit_when_default require format_version 3");
    const ModOption* o = integer_option(p, patch.feature, patch.option);
    if (!o) refuse("replace_from must reference a same-feature integer option");
    if (!inside(patch, patch.value_offset, value_encoding_width(patch.encoding)))
        refuse("replace_from value exceeds expected byte range");
    if (!o->fits_encoding(patch.encoding, patch.addend)) refuse("replace_from option range/addend does not fit encoding");
    if (!mips) return;
    // Eight bytes are two 4-byte MIPS instructions: LUI sets the upper 16 bits of a register and
    // ORI the lower 16, so 0x80012345 is split into 0x8001 and 0x2345. In this form the guard must
    // be exactly that pair; read_fields allows a pair inside a longer guard.
    if (patch.target != ModPatchTarget::main_exe || patch.expected.size() != 8 || patch.value_offset != 0 ||
        patch.addend != 0 || patch.address % 4 != 0)
        refuse("typed MIPS LUI/ORI encoding requires one aligned complete main_exe instruction pair at offset zero "
               "without an addend");
    if (!is_linked_lui_ori(patch.expected, 0)) refuse("typed MIPS encoding guard is not a linked LUI/ORI register pair");
}

void check_dynamic_field(const toml::value& f, const ModPackage& p, const ModPatch& patch, ModPatchField& field) {
    // A field that gives only an addend also lands here, because read_fields counts it as dynamic,
    // and is refused for lacking the other two keys.
    if (!has(f, "option") || !has(f, "encoding")) refuse("sparse dynamic field requires option and encoding");
    field.option = toml::find<std::string>(f, "option");
    const std::string encoding = toml::find<std::string>(f, "encoding");
    if (!parse_value_encoding(encoding, field.encoding)) refuse("sparse dynamic field encoding is unsupported");
    const ModOption* o = integer_option(p, patch.feature, field.option);
    if (!o) refuse("sparse dynamic field must reference a same-feature integer option");
    if (!o->fits_encoding(field.encoding, field.addend))
        refuse("sparse dynamic field option range/addend does not fit encoding");
    if (field.encoding != ModValueEncoding::mips_lui_ori_u32) return;
    // Alignment is judged on address plus offset, so address 0x80010002 with offset 2 passes. The
    // sum is unsigned because check_range has not yet bounded the address, and a wrap at 2^64
    // would not change the remainder by 4.
    if (patch.target != ModPatchTarget::main_exe || field.addend != 0 || (uint64_t(patch.address) + uint64_t(field.offset)) % 4 != 0 ||
        !is_linked_lui_ori(patch.expected, field.offset))
        refuse("sparse typed MIPS field requires an aligned linked main_exe LUI/ORI guard without an addend");
}

// Each pair is a start and a length. Ranges that merely touch do not overlap: (0, 2) and (2, 2)
// fail the test y < x + n, since 2 < 2 is false.
bool overlaps(const std::vector<std::pair<int64_t, int64_t>>& a, const std::vector<std::pair<int64_t, int64_t>>& b) {
    for (const auto& [x, n] : a)
        for (const auto& [y, m] : b)
            if (x < y + m && y < x + n) return true;
    return false;
}

void read_fields(const toml::value& e, const ModPackage& p, ModPatch& patch) {
    if (p.format_version < 4) refuse("sparse patch fields require format_version 4");
    const toml::array& list = toml::find(e, "fields").as_array();
    if (list.empty()) refuse("sparse patch fields must not be empty");
    for (const toml::value& f : list) {
        refuse_unknown_keys(f, {"offset", "replace", "option", "encoding", "addend"}, "sparse patch field has unknown field: ");
        ModPatchField field;
        field.offset = lenient_int(f, "offset", 0);
        field.addend = lenient_int(f, "addend", 0);
        if (field.offset < 0) refuse("sparse patch field offset must not be negative");
        const bool literal = has(f, "replace");
        const bool dynamic = has(f, "option") || has(f, "encoding") || has(f, "addend");
        // Equal flags mean either both forms or neither, so this one comparison refuses a mixed
        // field as well as an empty one.
        if (literal == dynamic) refuse("sparse patch field requires exactly one of literal replace or option encoding");
        int64_t width = 0;
        if (literal) {
            if (!parse_hex_bytes(toml::find<std::string>(f, "replace"), field.replace) || field.replace.empty())
                refuse("sparse patch literal field must be non-empty hex");
            width = int64_t(field.replace.size());
        } else {
            check_dynamic_field(f, p, patch, field);
            width = value_encoding_width(field.encoding);
        }
        if (!inside(patch, field.offset, width)) refuse("sparse patch field exceeds expected guard");
        const auto ranges = patch_field_ranges(field);
        // The field is compared with those already accepted and appended afterwards, so it is not
        // tested against itself and each pair is tested once. The result does not depend on the
        // order in which the manifest lists the fields.
        for (const ModPatchField& earlier : patch.fields)
            if (overlaps(ranges, patch_field_ranges(earlier))) refuse("sparse patch fields overlap");
        patch.fields.push_back(std::move(field));
    }
}

void check_range(const ModPatch& patch) {
    const int64_t length = int64_t(patch.expected.size());
    if (patch.target == ModPatchTarget::main_exe) {
        // The first test keeps the subtraction in the second one positive. At address 0xFFFFFFFC
        // four bytes remain, so a 4-byte guard passes and an 8-byte guard is refused.
        if (patch.address >= kGuestSpace || length > kGuestSpace - patch.address)
            refuse("main_exe patch exceeds 32-bit guest address space");
        return;
    }
    const int64_t sector = patch.target == ModPatchTarget::disc_raw ? kRawSector : kUserSector;
    // For disc_user, offset 4090 is byte 2042 of sector 1: a 6-byte guard ends exactly at 2048 and
    // passes, while 7 bytes are refused.
    if (patch.address % sector + length > sector) refuse("disc patch may not cross a sector boundary");
    if (patch.address / sector > int64_t(UINT32_MAX)) refuse("disc patch LBA exceeds runtime index range");
}

void read_when_integer(const toml::value& e, const ModPackage& p, ModPatch& patch) {
    if (!has(e, "when_integer")) return;
    if (p.format_version < 4) refuse("when_integer requires format_version 4");
    const toml::value& w = toml::find(e, "when_integer");
    refuse_unknown_keys(w, {"option", "op", "value"}, "when_integer has unknown field: ");
    patch.when_integer_option = toml::find<std::string>(w, "option");
    const std::string op = toml::find<std::string>(w, "op");
    if (!parse_integer_op(op, patch.when_integer_op)) refuse("when_integer op must be eq, ne, lt, le, gt, or ge");
    patch.when_integer_value = toml::find<int64_t>(w, "value");
    const ModOption* o = integer_option(p, patch.feature, patch.when_integer_option);
    if (!o) refuse("when_integer must reference a same-feature integer option");
    const int64_t v = patch.when_integer_value;
    if (v < o->min || v > o->max) refuse("when_integer value is outside option bounds");
    const bool equality = patch.when_integer_op == ModIntegerOp::eq || patch.when_integer_op == ModIntegerOp::ne;
    // Equality is held to the option's steps, while an ordering test may name a value between
    // them. With min 0 and step 5, "lt 7" still separates 5 from 10, but "eq 7" matches no step.
    if (equality && !integer_value_selectable(v, o->min, o->step)) refuse("when_integer equality value is not selectable");
    // Set last, so the flag stands only for a gate whose option, operator and value passed the
    // checks above.
    patch.has_when_integer = true;
}

void read_patch(const toml::value& e, const ModPackage& p, int64_t index, ModPatch& patch) {
    // A legacy package's patches keep the default feature "legacy" from ModPatch, and the lookup
    // below must still find a feature with that id.
    if (!is_legacy(p)) patch.feature = toml::find<std::string>(e, "feature");
    if (!p.find_feature(patch.feature)) refuse("patch references unknown feature");
    const std::string target = toml::find<std::string>(e, "target");
    if (target == "main_exe") patch.target = ModPatchTarget::main_exe;
    else if (target == "disc_raw" || target == "disc") patch.target = ModPatchTarget::disc_raw;
    else if (target == "disc_user") patch.target = ModPatchTarget::disc_user;
    else refuse("patch target must be main_exe, disc_raw, or disc_user");
    // The manifest key depends on the target, "address" for the executable and "offset" for a
    // disc, but both end up in patch.address.
    if (patch.target == ModPatchTarget::main_exe) {
        patch.address = toml::find<int64_t>(e, "address");
        if (patch.address < 0) refuse("patch address is negative");
    } else {
        patch.address = toml::find<int64_t>(e, "offset");
        if (patch.address < 0) refuse("patch offset is negative");
    }
    // The guard is read before the replacement because the three forms measure their bytes against
    // it.
    if (!parse_hex_bytes(toml::find<std::string>(e, "expected"), patch.expected) || patch.expected.empty())
        refuse("patch expected must be non-empty hex");
    if (int(has(e, "replace")) + int(has(e, "replace_from")) + int(has(e, "fields")) != 1)
        refuse("patch requires exactly one of replace, replace_from, or fields");
    if (has(e, "replace_from")) {
        read_replace_from(e, p, patch);
    } else if (has(e, "fields")) {
        read_fields(e, p, patch);
    } else if (!parse_hex_bytes(toml::find<std::string>(e, "replace"), patch.replace) ||
               patch.replace.size() != patch.expected.size()) {
        // Equal length also rules out an empty replacement, since the guard is known to be
        // non-empty by now.
        refuse("patch expected/replace must be equal-length non-empty hex");
    }
    check_range(patch);
    // Without an explicit order a patch takes its position in the manifest list.
    patch.order = lenient_int(e, "order", index);
    patch.conditions = read_conditions(e, "patch", patch.feature, p);
    // Has to follow read_conditions, as it copies the first entry of patch.conditions and does
    // nothing while that map is empty.
    set_first_condition(patch);
    read_when_integer(e, p, patch);
}

}  // namespace

// Features and options must already be in p, because each entry is checked against them. A patch
// is appended only after read_patch has accepted it completely.
void read_patches(const toml::value& root, ModPackage& p) {
    const auto& list = entries(root, "patch");
    for (size_t i = 0; i < list.size(); ++i) {
        ModPatch patch;
        read_patch(list[i], p, int64_t(i), patch);
        p.patches.push_back(std::move(patch));
    }
}

}  // namespace MorvelantV4::manifest_reading
