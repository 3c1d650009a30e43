// One mod package as its manifest describes it, and the player's choices for it. Plain
// values: whoever holds a record owns all of it.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace MorvelantV4 {

enum class ModChannel : int32_t { stable = 0, experimental = 1, developer = 2 };
// Integer options are the ones that replace_from, dynamic patch fields and when_integer may refer
// to.
enum class ModOptionType : int32_t { boolean = 0, choice = 1, integer = 2 };
// Decides how a patch's address is read: a guest memory address for main_exe, a byte offset over
// 2352-byte sectors for disc_raw and over 2048-byte sectors for disc_user.
enum class ModPatchTarget : int32_t { main_exe = 0, disc_raw = 1, disc_user = 2 };
// How an integer value is laid into patch bytes. The MIPS form spreads it over an instruction pair
// and is limited to main_exe, without an addend.
enum class ModValueEncoding : int32_t { u8 = 0, u16le = 1, u32le = 2, mips_lui_ori_u32 = 3 };
// For eq and ne the manifest must name a value the option can take; the four ordering operators
// need one within its bounds.
enum class ModIntegerOp : int32_t { eq = 0, ne = 1, lt = 2, le = 3, gt = 4, ge = 5 };
enum class ModPackageOrigin : int32_t { preinstalled = 0, installed = 1 };

constexpr int32_t kConstraintOrderedInteger = 0;
constexpr int32_t kConstraintRequiresFeature = 1;
// Equal neighbours satisfy either direction. ordered_integer_satisfied treats a value other than
// this one as nonincreasing.
constexpr int32_t kDirectionNondecreasing = 0;
constexpr int32_t kDirectionNonincreasing = 1;

// Option id -> required value; every entry must hold at once.
using ModConditions = std::map<std::string, std::string>;
using ModBytes = std::vector<uint8_t>;

struct ModAuthorLink {
    std::string name;
    std::string url;
};

struct ModTarget {
    std::string game_id;
    std::string exe_sha256;
    std::string disc_sha256;
};

// Dependencies that take part are placed ahead of the package itself by order_packages; a cycle
// among them is reported as an error in the plan.
struct ModDependency {
    std::string id;
    std::string version = "*";
};

struct ModOptionChoice {
    std::string value;
    std::string label;
};

struct ModFeature {
    std::string id;
    std::string name;
    std::string author;
    std::string description;
    std::string group = "General";
    ModChannel channel = ModChannel::stable;
    // Counts until the player's selection holds an explicit choice for the feature.
    bool default_enabled = false;
    bool hidden = false;
    // A legacy feature has no switch of its own: it follows ModSelection::enabled, and its option
    // values are looked up in ModSelection::values first.
    bool legacy = false;
    bool quick = false;
    bool host_only = false;
    bool vsync_off = false;
};

// Known by feature and id together, so two features may each have an option with the same id.
// Should a pair occur twice, find_option returns the first.
struct ModOption {
    std::string feature;
    std::string id;
    std::string label;
    std::string description;
    std::string group = "General";
    ModOptionType type = ModOptionType::boolean;
    // Values are kept as text for every option type; integers are parsed where they are compared.
    std::string default_value;  // "default" in the manifest
    // Both bounds are inclusive: with min 0 and max 10, a when_integer value of 10 is accepted and
    // 11 is refused.
    int64_t min = 0;
    int64_t max = 0;
    // Steps count from min, not from zero.
    int64_t step = 1;
    std::vector<ModOptionChoice> choices;
    std::string disabled_by;

    bool accepts_value(const std::string& value) const;
    bool fits_encoding(ModValueEncoding encoding, int64_t addend) const;
};

struct ModResource {
    std::string feature = "legacy";
    ModConditions conditions;
    std::string id;
    std::string label;
    std::string description;
    std::string file_patterns;
    std::string file_description;
    std::string texture_game_id;
    // "directory" and "folder" make the packaged default a folder; with other formats it has to be
    // a regular file.
    std::string format = "file";
    bool required = false;
    int64_t size = 0;
    std::string sha256;
    std::string shared_source;
    bool input_only = false;
    bool hidden = false;
    // Joined to ModPackage::root, and used only when the player has chosen no path.
    std::string default_path;  // "default" in the manifest
};

// The kind selects which fields matter. An ordered-integer constraint uses feature, direction and
// options, where the sequence of the options is the order being tested.
struct ModConstraint {
    std::string feature;
    int32_t kind = kConstraintOrderedInteger;
    int32_t direction = kDirectionNondecreasing;
    std::vector<std::string> options;
    std::string requires_feature;
    std::string requires_option;
    std::string requires_value;
};

struct ModRequirement {
    std::string feature;
    std::string package;
    std::string version = "*";
    std::string requires_feature;
    ModConditions conditions;
};

// One piece of a sparse patch, either literal bytes in replace or an integer option with its
// encoding. A non-empty replace marks the literal form, as the reader refuses empty ones.
struct ModPatchField {
    // Counted from the start of the patch's expected bytes, not from the start of memory or disc.
    int64_t offset = 0;
    ModBytes replace;
    std::string option;
    ModValueEncoding encoding = ModValueEncoding::u8;
    int64_t addend = 0;
};

// Holds one of three forms: replace, option with its encoding, or fields. The manifest reader
// fills exactly one, and the members of the other two keep their defaults.
struct ModPatch {
    std::string feature = "legacy";
    ModPatchTarget target = ModPatchTarget::main_exe;
    int64_t address = 0;
    // The guard: the bytes that the manifest expects at the address. It is not empty, and whatever
    // the patch writes lies within its length.
    ModBytes expected;
    ModBytes replace;
    std::string option;
    ModValueEncoding encoding = ModValueEncoding::u8;
    // Position of the encoded value inside expected. With an 8-byte guard a u32le value fits at
    // offsets 0 to 4.
    int64_t value_offset = 0;
    int64_t addend = 0;
    bool omit_when_default = false;
    // A copy of the entry in conditions with the smallest option id. Code that has to honour every
    // condition must read the map, since this pair shows one of them.
    std::string when_option;
    std::string when_value;
    ModConditions conditions;
    // Needed because 0 is a legitimate value to compare with, so the number alone cannot show
    // whether a gate was given.
    bool has_when_integer = false;
    std::string when_integer_option;
    ModIntegerOp when_integer_op = ModIntegerOp::eq;
    int64_t when_integer_value = 0;
    std::vector<ModPatchField> fields;
    // Starts as the entry's index in the manifest unless one is given. The two can coincide: an
    // explicit 1 equals the default of the second entry.
    int64_t order = 0;
};

// Unlike ModPatch, a new record has an empty feature and targets the raw disc, not the executable.
struct ModOverlay {
    std::string feature;
    ModPatchTarget target = ModPatchTarget::disc_raw;
    int64_t offset = 0;
    std::filesystem::path file;
    std::string resource;
    int64_t resource_offset = 0;
    std::string sha256;
    std::string expected_sha256;
    int64_t size = 0;
    ModConditions conditions;
    bool has_when_feature = false;
    std::string when_package;
    std::string when_feature;
    bool when_enabled = true;
    int64_t order = 0;
};

struct ModPlugin {
    std::string feature;
    std::string id;
    ModConditions conditions;
    int64_t order = 0;
    bool netplay_local_view = false;
    bool netplay_input = false;
    bool netplay_host_output = false;
    bool netplay_host_only = false;
};

struct ModDerivedDisc {
    std::string kind;
    std::filesystem::path patch;
    std::string patch_sha256;
    int64_t output_size = 0;
    std::string output_sha256;
    std::string when_option;
    std::string when_value;
    ModConditions conditions;
};

struct ModVersion {
    int64_t major = 0;
    int64_t minor = 0;
    int64_t patch = 0;
    std::string prerelease;
    // Tells a default-built 0.0.0 from a real one, so look here before using the numbers.
    bool valid = false;
};

struct ModSelection;
struct ModFeatureSelection;

// Judge a feature or an option as if a change were already made; a null field overrides
// nothing, and the option override needs all three.
struct ModConstraintOverrides {
    // The pointers are borrowed, so what they point to must outlive the call that receives them. A
    // pointer to false switches the feature off, which differs from null.
    const std::string* feature = nullptr;
    const bool* enabled = nullptr;
    const std::string* option_feature = nullptr;
    const std::string* option_id = nullptr;
    const std::string* option_value = nullptr;
};

// Option id -> its current value text.
using ModValueProvider = std::function<std::string(const std::string&)>;

struct ModPackage {
    // Gates patch syntax: replace_from needs 2, omit_when_default and the MIPS encoding in
    // replace_from need 3, and fields and when_integer need 4.
    int32_t format_version = 0;
    std::string id;
    std::string version;
    std::string name;
    std::string author;
    std::vector<ModAuthorLink> author_links;
    std::string description;
    std::string license;
    std::string source_name;
    std::string source_url;
    std::string resolver = "declarative";
    std::string prepare;
    std::string save_compatibility = "shared";
    ModChannel channel = ModChannel::stable;
    ModPackageOrigin origin = ModPackageOrigin::installed;
    bool shadows_preinstalled = false;
    // While this is empty, resource_path skips the packaged defaults and goes on to its fallback.
    std::filesystem::path root;
    std::vector<ModTarget> targets;
    std::vector<ModDependency> dependencies;
    std::vector<std::string> conflicts;
    // Must not be empty once the manifest's content entries are read, because is_legacy looks at
    // the first element.
    std::vector<ModFeature> features;
    std::vector<ModOption> options;
    std::vector<ModConstraint> constraints;
    std::vector<ModRequirement> requirements;
    std::vector<ModPatch> patches;
    std::vector<ModOverlay> overlays;
    std::vector<ModPlugin> plugins;
    std::vector<ModResource> resources;
    std::vector<ModDerivedDisc> derived_discs;

    // The three lookups return pointers into the vectors above, valid until that vector is changed
    // or the package is destroyed.
    const ModFeature* find_feature(const std::string& id) const;
    const ModOption* find_option(const std::string& feature, const std::string& id) const;
    const ModResource* find_resource(const std::string& feature, const std::string& id) const;
    bool ordered_integer_satisfied(const ModConstraint& constraint, const ModValueProvider& value_of,
                                   std::string* reason) const;

    // The effective state of a feature and the value of an option under a selection.
    bool feature_enabled(const ModSelection& selection, const ModFeature& feature) const;
    std::string option_value(const ModSelection& selection, const std::string& feature,
                             const std::string& option) const;
    // The chosen path, else the packaged default, else `fallback`; empty for the legacy feature.
    std::filesystem::path resource_path(const ModSelection& selection, const std::string& feature,
                                        const std::string& resource, const std::filesystem::path& fallback) const;

    // Null for the legacy feature and unknown ids.
    const ModFeatureSelection* feature_selection(const ModSelection& selection, const std::string& feature) const;
    bool feature_enabled_with_override(const ModSelection& selection, const std::string& feature,
                                       const std::string* override_feature, const bool* override_enabled) const;
    bool any_feature_enabled(const ModSelection& selection) const;
    bool is_legacy_package() const { return features.size() == 1 && features[0].legacy; }
    bool targets_game(const std::string& game_id, const std::string& exe_sha256, const std::string& disc_sha256) const;

    // The first failing constraint in manifest order names its feature and reason.
    bool constraints_satisfied(const ModSelection& selection, const ModConstraintOverrides& overrides,
                               std::string* failing_feature, std::string* reason) const;
    // Switches on, explicitly, what `feature` requires (not `feature` itself).
    bool enable_feature_requirements(ModSelection& selection, const std::string& feature,
                                     std::set<std::string>& visiting, std::string* reason) const;
    void disable_unsatisfied_features(ModSelection& selection) const;
};

// The resource's packaged default when it exists with the right type and stays inside the
// package folder after links are followed; else empty.
std::filesystem::path resource_default_path(const ModPackage& package, const ModResource& resource);

struct ModFeatureSelection {
    // Has an effect only together with explicit_choice. The values and resources below are used
    // regardless of both flags.
    bool enabled = false;
    bool explicit_choice = false;  // set once the player or the state file chose
    std::map<std::string, std::string> values;
    // Resource id to chosen path; an empty path counts as no choice.
    std::map<std::string, std::string> resources;
};

struct ModSelection {
    // The switch for a legacy feature. Other features take their state from the map below or from
    // their manifest default.
    bool enabled = false;
    std::string version;
    // Option id to value, consulted for the legacy feature only and ahead of its entry in
    // features.
    std::map<std::string, std::string> values;
    std::map<std::string, ModFeatureSelection> features;
};

// Package id -> version text -> package; both ordered as byte strings.
using ModCatalog = std::map<std::string, std::map<std::string, ModPackage>>;

}  // namespace MorvelantV4
