// What a package contributes to the plan (writes from option values, overlays with their
// payload checks, plugins, resources) and the plan-wide checks and summary over it.
#include <gtest/gtest.h>

#include <fstream>

#include "mods/hook_registry.h"
#include "mods/packages/mod_values.h"
#include "mods_fixture.h"
#include "plan_fixture.h"
#include "temp_dir.h"

namespace {

using namespace plan_test;

// Builds a patch whose new bytes come from an option when the plan is collected, so `replace`
// stays empty. The guard serves twice: it states the bytes expected at the address, and it is the
// background into which the value is encoded at value_offset. With guard 00 11 22 33, u8 at 2 and
// the value 5, the write becomes 00 11 05 33.
ModPatch option_patch(const std::string& option, ModBytes guard, ModValueEncoding encoding, int64_t value_offset = 0) {
    ModPatch p;
    p.feature = "f";
    p.address = 0x100;
    p.expected = std::move(guard);
    p.option = option;
    p.encoding = encoding;
    p.value_offset = value_offset;
    return p;
}

// Builds a patch with fixed bytes and no option. `order` is the sort key tested in
// PatchesByOrderThenManifestOrder; left at 0, the patch sorts before those with a positive order.
ModPatch literal_patch(int64_t address, ModBytes guard, ModBytes replace, int64_t order = 0) {
    ModPatch p;
    p.feature = "f";
    p.address = address;
    p.expected = std::move(guard);
    p.replace = std::move(replace);
    p.order = order;
    return p;
}

// Describes one option-driven part of a sparse patch. The offset counts from the start of that
// patch's guard, not from the start of the image.
ModPatchField dynamic_field(int64_t offset, const std::string& option, ModValueEncoding encoding) {
    ModPatchField f;
    f.offset = offset;
    f.option = option;
    f.encoding = encoding;
    return f;
}

// Gives set_hook_group_activation a function to register. The plugin test looks at whether the
// group is found, not at what activation does.
void noop() {}

// Holds one package with `f` on by default and `g` off, plus a bare selection. Tests change p, s
// and m directly and then call collect(). `dir` has to be declared before `m`, because members are
// built in declaration order and m takes its path.
class ModContent : public ::testing::Test {
protected:
    vt_test::TempDir dir;
    ModPackageManager m{dir.path()};
    ModPackage p = package("p", {feature("f", true), feature("g")});
    ModSelection s;

    // Runs the collection step for p alone and returns a new plan, so errors and writes of an
    // earlier call never leak into the next. `taking_part` points at the fixture's own p, which
    // means edits made to p between two calls show up in the second one.
    ModResolution collect(bool skip_prepared_media = false) {
        ModResolution plan;
        const ModTakingPart taking_part{{p.id, &p}};
        const ModSelections working{{p.id, s}};
        collect_package_content(p, s, taking_part, working, skip_prepared_media, m, plan);
        return plan;
    }
    // Stores the text straight into the selection, past the manager's checks on option values.
    // That is how "x" and "256" get as far as the encoder. The enabled and explicit_choice flags
    // of the entry are not touched.
    void set(const std::string& option, const std::string& value) { s.features["f"].values[option] = value; }
    std::string file(const std::string& name, const std::string& bytes) { return dir.write(name, bytes); }
};

TEST_F(ModContent, OptionValuesBecomeBytes) {
    // The upper limit is wide enough for 305419896, so a refusal of 256 below comes from the
    // one-byte encoding and not from the option's range.
    p.options.push_back(integer_option("f", "n", "0", 0x7fffffff));
    // 34 is 0x22, the byte the guard already has at offset 2, so that write is dropped. With
    // omit_when_default the test becomes "equals the default" instead: 34 against 0 is kept
    // although it changes nothing, and 7 against 7 is left out. 4660 is 0x1234, stored as 34 12.
    // 305419896 is 0x12345678: 1234 goes into the lui immediate (bytes 0-1) and 5678 into the ori
    // immediate (bytes 4-5), while the opcode bytes stay. As ori zero-extends, the upper half
    // needs no carry correction.
    const struct {
        const char* name;
        ModPatch patch;
        const char* value;
        bool omit;
        const char* default_value;
        // An empty list means that no write is planned, whether the patch was dropped quietly or
        // refused with an error.
        std::vector<ModBytes> writes;  // replacements
        const char* error;
    } cases[] = {
        {"u8 at 2", option_patch("n", {0x00, 0x11, 0x22, 0x33}, ModValueEncoding::u8, 2), "5", false, "0",
         {{0x00, 0x11, 0x05, 0x33}}, ""},
        {"unchanged is dropped", option_patch("n", {0x00, 0x11, 0x22, 0x33}, ModValueEncoding::u8, 2), "34", false, "0",
         {}, ""},
        {"unchanged kept when omitting defaults", option_patch("n", {0x00, 0x11, 0x22, 0x33}, ModValueEncoding::u8, 2),
         "34", true, "0", {{0x00, 0x11, 0x22, 0x33}}, ""},
        {"the default omitted", option_patch("n", {0x00, 0x11, 0x22, 0x33}, ModValueEncoding::u8, 2), "7", true, "7",
         {}, ""},
        {"u16le", option_patch("n", {0, 0, 0}, ModValueEncoding::u16le, 1), "4660", false, "0", {{0, 0x34, 0x12}}, ""},
        {"u8 too large", option_patch("n", {0}, ModValueEncoding::u8), "256", false, "0", {},
         "p/f: could not encode replace_from option n"},
        {"lui/ori", option_patch("n", {0x00, 0x00, 0x01, 0x3C, 0x00, 0x00, 0x21, 0x34}, ModValueEncoding::mips_lui_ori_u32),
         "305419896", false, "0", {{0x34, 0x12, 0x01, 0x3C, 0x78, 0x56, 0x21, 0x34}}, ""},
        {"not a number", option_patch("n", {0}, ModValueEncoding::u8), "x", false, "0", {},
         "p/f: could not encode replace_from option n"},
    };
    for (const auto& c : cases) {
        p.patches = {c.patch};
        // option_patch has no parameter for this flag, so it is set on the copy inside the
        // package.
        p.patches[0].omit_when_default = c.omit;
        p.options[0].default_value = c.default_value;
        set("n", c.value);
        const ModResolution plan = collect();
        std::vector<ModBytes> got;
        for (const ModPlanWrite& w : plan.writes) got.push_back(w.replacement);
        EXPECT_EQ(got, c.writes) << c.name;
        // An empty text in the table stands for "no errors". The whole list is compared, so an
        // additional error fails the case too.
        EXPECT_EQ(plan.errors, *c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{}) << c.name;
    }
    p.patches = {option_patch("n", {0}, ModValueEncoding::u8)};
    // The addend is applied before the range check: 5 + -6 is -1, which does not fit a u8 and is
    // refused just as 256 was.
    p.patches[0].addend = -6;
    set("n", "5");
    EXPECT_EQ(collect().errors, std::vector<std::string>{"p/f: could not encode replace_from option n"});
}

TEST_F(ModContent, SparseFieldsKeepOnlyWhatChanges) {
    p.options.push_back(integer_option("f", "n", "0", 0x7fffffff));
    // The guard is the same lui/ori pair as above with both immediates zero. `replace` is empty
    // because the fields supply the bytes.
    ModPatch sparse = literal_patch(0x200, {0x00, 0x00, 0x01, 0x3C, 0x00, 0x00, 0x21, 0x34}, {});
    sparse.fields.push_back(dynamic_field(0, "n", ModValueEncoding::mips_lui_ori_u32));
    p.patches = {sparse};
    set("n", "1");  // upper half 0000 as the guard has it, lower half 0001
    ModResolution plan = collect();
    ASSERT_EQ(plan.writes.size(), 1u);
    ASSERT_EQ(plan.writes[0].sparse.size(), 1u);
    // Value 1 splits into 0000 and 0001. The upper half equals the guard and yields no entry; the
    // lower half yields 01 00 at offset 4. Its second byte also equals the guard, yet it stays:
    // the comparison is made per encoded half, not per byte.
    EXPECT_EQ(plan.writes[0].sparse[0].offset, 4u);
    EXPECT_EQ(plan.writes[0].sparse[0].bytes, (ModBytes{0x01, 0x00}));
    // A sparse write carries its bytes in `sparse` alone. check_plan refuses a write that fills
    // both, as the `filled` case further down shows.
    EXPECT_TRUE(plan.writes[0].replacement.empty());
    set("n", "0");
    // With 0 both halves match the guard, no entry is left, and the write itself disappears.
    EXPECT_TRUE(collect().writes.empty());
    // One field that cannot be encoded drops the whole patch. The first field would have given a
    // valid entry for the value 1, but a partly applied patch must not reach the plan.
    p.patches[0].fields.push_back(dynamic_field(2, "missing", ModValueEncoding::u8));
    set("n", "1");
    plan = collect();
    EXPECT_TRUE(plan.writes.empty());
    EXPECT_EQ(plan.errors, std::vector<std::string>{"p/f: could not encode sparse field option missing"});
}

TEST_F(ModContent, PatchesByOrderThenManifestOrder) {
    // The addresses double as labels. Orders 5, 1, 1 sort to addresses 1, 2, 5, and the two
    // patches of order 1 keep their place in the list, so the sort has to be stable.
    p.patches = {literal_patch(5, {0}, {5}, 5), literal_patch(1, {0}, {1}, 1), literal_patch(2, {0}, {2}, 1)};
    // Its order of 0 would put this patch first if its feature were on, so a missing feature check
    // would show up at the front of the list.
    p.patches.push_back(literal_patch(9, {0}, {9}));
    p.patches.back().feature = "g";  // off
    std::vector<uint64_t> got;
    for (const ModPlanWrite& w : collect().writes) got.push_back(w.address);
    EXPECT_EQ(got, (std::vector<uint64_t>{1, 2, 5}));
}

TEST_F(ModContent, OverlayPayloadsAreCheckedEveryTime) {
    const ModBytes bytes = {1, 2, 3, 4};
    ModOverlay o;
    o.feature = "f";
    o.file = file("payload.bin", "\x01\x02\x03\x04");
    o.size = 4;
    o.sha256 = sha256_hex(bytes);
    p.overlays = {o};
    ASSERT_EQ(collect().overlays.size(), 1u);
    // The temporary stream closes at the end of the statement, so the fifth byte is on disk before
    // the next collect(). Size and hash still describe four bytes, and the payload is refused
    // although the first collection accepted it.
    std::ofstream(o.file, std::ios::app) << 'x';
    EXPECT_EQ(collect().errors, std::vector<std::string>{"p/f: overlay payload changed after installation"});

    // Two slices of one verified resource.
    const std::string data = "abcdefgh";
    ModResource r;
    r.feature = "f";
    r.id = "donor";
    r.size = 8;
    r.sha256 = sha256_hex(ModBytes(data.begin(), data.end()));
    p.resources = {r};
    // The file is chosen through the selection here; a later test takes it from the manager's
    // recorded sources instead.
    s.features["f"].resources["donor"] = file("donor.bin", data);
    ModOverlay slice;
    slice.feature = "f";
    slice.resource = "donor";
    // Offset 2 and size 3 pick "cde" out of "abcdefgh". The overlay's hash covers the slice, while
    // the resource's hash covers the whole file.
    slice.resource_offset = 2;
    slice.size = 3;
    slice.sha256 = sha256_hex(ModBytes{'c', 'd', 'e'});
    ModOverlay beyond = slice;
    // 6 + 3 is 9, one past the 8 bytes available. The slice is refused without taking its
    // neighbour with it.
    beyond.resource_offset = 6;
    p.overlays = {slice, beyond};
    ModResolution plan = collect();
    ASSERT_EQ(plan.overlays.size(), 1u);
    EXPECT_EQ(plan.overlays[0].payload, (ModBytes{'c', 'd', 'e'}));
    EXPECT_EQ(plan.errors, std::vector<std::string>{"p/f: overlay resource is unavailable or out of bounds"});
    ASSERT_EQ(plan.resources.size(), 1u);
    // Must be an ASSERT: the next line dereferences the pointer. The plan keeps the full resource,
    // not just the part that was sliced.
    ASSERT_NE(plan.resources[0].payload, nullptr);
    EXPECT_EQ(plan.resources[0].payload->size(), 8u);
}

TEST_F(ModContent, ResourcesRequiredOptionalAndPrepared) {
    ModResource need;
    need.feature = "f";
    need.id = "need";
    need.required = true;
    // Differs from `need` in its id and in being optional. When nothing is selected, it gives
    // neither an error nor a plan entry.
    ModResource maybe = need;
    maybe.id = "maybe";
    maybe.required = false;
    p.resources = {need, maybe};
    EXPECT_EQ(collect().errors, std::vector<std::string>{"p/f: required resource not selected: need"});
    // The key is package, feature, resource. A source recorded in the manager satisfies a required
    // resource with no entry in the selection.
    m.resource_sources[{"p", "f", "need"}] = file("made.bin", "m");
    ModResolution plan = collect();
    EXPECT_TRUE(plan.errors.empty());
    ASSERT_EQ(plan.resources.size(), 1u);
    EXPECT_EQ(plan.resources[0].path, m.resource_source("p", "f", "need"));

    p.prepare = "maker";
    ModOverlay from_file;
    from_file.feature = "f";
    from_file.file = file("o.bin", "o");
    from_file.size = 1;
    from_file.sha256 = sha256_hex(ModBytes{'o'});
    // Same size and hash as from_file, but the bytes now come from the resource `need`. That makes
    // it depend on prepared media.
    ModOverlay from_resource = from_file;
    from_resource.file.clear();
    from_resource.resource = "need";
    p.overlays = {from_file, from_resource};
    p.patches = {literal_patch(1, {0}, {1})};
    // Skipping prepared media leaves out the resources and the overlay cut from one, and reports
    // nothing for them. The overlay with its own file and the literal write do not depend on
    // preparation and stay.
    plan = collect(true);
    EXPECT_TRUE(plan.errors.empty());
    EXPECT_TRUE(plan.resources.empty());
    EXPECT_EQ(plan.overlays.size(), 1u);
    EXPECT_EQ(plan.writes.size(), 1u);
}

// A verified resource whose file the catalog state recorded (a generated default) is
// loaded from that file, the one its plan record names.
TEST_F(ModContent, AVerifiedResourceFromTheCatalogState) {
    ModResource r;
    r.feature = "f";
    r.id = "made";
    r.required = true;
    r.size = 3;
    r.sha256 = sha256_hex(ModBytes{'a', 'b', 'c'});
    p.resources = {r};
    m.resource_sources[{"p", "f", "made"}] = file("made.bin", "abc");
    ModOverlay slice;
    slice.feature = "f";
    slice.resource = "made";
    slice.size = 2;
    // The hash of "ab", the first two of the three bytes; resource_offset is left at its default.
    slice.sha256 = sha256_hex(ModBytes{'a', 'b'});
    p.overlays = {slice};
    const ModResolution plan = collect();
    // The streamed text is evaluated when the check fails, so errors[0] is read when the list has
    // an entry.
    EXPECT_TRUE(plan.errors.empty()) << plan.errors[0];
    ASSERT_EQ(plan.resources.size(), 1u);
    ASSERT_NE(plan.resources[0].payload, nullptr);
    EXPECT_EQ(plan.resources[0].path, m.resource_source("p", "f", "made"));
    EXPECT_EQ(plan.overlays.size(), 1u);
}

TEST_F(ModContent, PluginsNeedARegisteredGroup) {
    // Registration goes through a free function and not through m, so the name is taken from
    // fresh_group instead of a fixed literal. It has to happen before collect(), which looks the
    // group up.
    const std::string group = mods_test::fresh_group("content");
    ASSERT_EQ(set_hook_group_activation(group.c_str(), noop), 1);
    ModPlugin on;
    on.feature = "f";
    on.id = group;
    on.netplay_input = true;
    // A copy of `on` whose group this test never registers. The plugin is left out with an error,
    // and the registered one beside it stays.
    ModPlugin missing = on;
    missing.id = mods_test::fresh_group("content-none");
    p.plugins = {on, missing};
    const ModResolution plan = collect();
    ASSERT_EQ(plan.plugins.size(), 1u);
    EXPECT_EQ(plan.plugins[0].id, group);
    EXPECT_TRUE(plan.plugins[0].netplay_input);
    EXPECT_EQ(plan.errors, std::vector<std::string>{"p/f: trusted plugin is unavailable: " + missing.id});
}

// Makes a planned write as check_plan takes it. The empty braces are the sparse entries, which
// callers fill in afterwards. The feature is "f" throughout, so owners read "a/f" or "b/f" in the
// messages.
ModPlanWrite write(uint64_t address, ModBytes guard, ModBytes replacement, const std::string& package) {
    return {ModPatchTarget::main_exe, address, std::move(guard), std::move(replacement), {}, package, "f"};
}

TEST_F(ModContent, ChecksCollisionsRepeatsAndBadWrites) {
    // The first entry covers bytes 0 and 1 and the second covers byte 1 again, so two values claim
    // one byte.
    ModPlanWrite sparse = write(0x3000, {0, 0, 0, 0}, {}, "s");
    sparse.sparse = {{0, {1, 1}}, {1, {2}}};  // entries overlap
    ModPlanWrite filled = write(0x3100, {0, 0}, {}, "t");
    filled.sparse = {{0, {1}}};
    filled.replacement = {1, 1};
    // Ranges in the messages exclude their end: 0x1001-0x1002 is one byte. Where nothing meets, a
    // leaves byte 0x1001 at 0 but guards it as 0, while b expects 1 there; both cannot describe
    // the same image. Where values agree, both put 2 at 0x1001, and as neither write repeats the
    // other, both stay.
    const struct {
        const char* name;
        std::vector<ModPlanWrite> writes;
        // Counts what is left after the check. In a conflict the earlier write stays and the later
        // one goes; an exact repeat also goes, but without an error.
        size_t kept;
        std::vector<std::string> errors;
    } cases[] = {
        {"the same twice", {write(0x1000, {0, 0}, {1, 1}, "a"), write(0x1000, {0, 0}, {1, 1}, "b")}, 1, {}},
        {"guards differ", {write(0x1000, {0, 0}, {1, 1}, "a"), write(0x1000, {0, 1}, {1, 1}, "b")}, 1,
         {"b/f has an incompatible guard at main_exe:0x1001-0x1002 with a/f"}},
        {"guards differ where nothing meets", {write(0x1000, {0, 0}, {1, 0}, "a"), write(0x1001, {1}, {1}, "b")}, 1,
         {"b/f has an incompatible guard at main_exe:0x1001-0x1002 with a/f"}},
        {"values differ", {write(0x1000, {0, 0}, {1, 2}, "a"), write(0x1001, {0}, {3}, "b")}, 1,
         {"b/f collides at main_exe:0x1001-0x1002 with a/f"}},
        {"values agree", {write(0x1000, {0, 0}, {1, 2}, "a"), write(0x1001, {0, 0}, {2, 9}, "b")}, 2, {}},
        {"overlapping sparse entries", {sparse}, 0, {"s/f: resolver emitted invalid write"}},
        {"sparse with a replacement", {filled}, 0, {"t/f: resolver emitted invalid write"}},
        {"empty guard", {write(0x1000, {}, {}, "a")}, 0, {"a/f: resolver emitted invalid write"}},
    };
    for (const auto& c : cases) {
        ModResolution plan;
        plan.writes = c.writes;
        // Works in place: it removes entries from the plan and appends to its errors, so each case
        // starts from its own plan.
        check_plan(plan);
        EXPECT_EQ(plan.writes.size(), c.kept) << c.name;
        EXPECT_EQ(plan.errors, c.errors) << c.name;
    }
    ModResolution plan;
    plan.writes = {write(0x1000, {0, 0}, {1, 1}, "a"), write(0x1000, {0, 1}, {1, 1}, "b")};
    check_plan(plan);
    // The same conflict in structured form. `package` is the later write, which was dropped, and
    // `other_package` is the one that was there first.
    ASSERT_EQ(plan.problems.size(), 1u);
    EXPECT_EQ(plan.problems[0].location, "main_exe:0x1001-0x1002");
    EXPECT_EQ(plan.problems[0].package, "b");
    EXPECT_EQ(plan.problems[0].other_package, "a");
}

TEST_F(ModContent, ChecksOverlaysPluginsAndDerivedDiscs) {
    ModResolution plan;
    plan.writes = {write(0x10, {0, 0, 0, 0}, {1, 2, 3, 4}, "w")};
    // write() targets main_exe, while the overlays below target disc_raw. Moving the write there
    // is what lets them meet.
    for (auto& w : plan.writes) w.target = ModPatchTarget::disc_raw;
    const auto overlay = [](uint64_t offset, ModBytes payload, const std::string& package) {
        return ModPlanOverlay{ModPatchTarget::disc_raw, offset, std::move(payload), "", "", package, "f"};
    };
    // The write puts 1 2 3 4 at 0x10-0x13. Overlay a agrees at 0x12 and 0x13 and adds 5 at 0x14. b
    // agrees at 0x10 and 0x11 but has 9 where 3 is. c lies inside a with the same value and stays;
    // d repeats a exactly and goes quietly. e touches nobody, and f wants 6 where a has 5.
    plan.overlays = {overlay(0x12, {3, 4, 5}, "a"), overlay(0x0e, {0, 0, 1, 2, 9}, "b"), overlay(0x14, {5}, "c"),
                     overlay(0x12, {3, 4, 5}, "d"), overlay(0x15, {6}, "e"), overlay(0x14, {6}, "f")};
    // Two identical entries of one feature merge silently. The third claims the same id from
    // another feature, which counts as a collision, so one plugin remains.
    plan.plugins = {{"hud", "p", "f"}, {"hud", "p", "f"}, {"hud", "p", "g"}};
    plan.derived_discs = {{"xdelta", "", "", 0, "", "x"}, {"xdelta", "", "", 0, "", "y"}};
    check_plan(plan);
    // The comparison includes the order: derived discs, then plugins, then overlays in plan order.
    const std::vector<std::string> want = {
        "more than one derived-disc provider is active: x, y",
        "p/g collides at plugin:hud with p/f",
        "b/f collides at disc_raw:0x12-0x13 with w/f",  // its third byte
        "f/f collides at disc_raw:0x14-0x15 with a/f",
    };
    EXPECT_EQ(plan.errors, want);
    std::vector<std::string> kept;
    for (const ModPlanOverlay& o : plan.overlays) kept.push_back(o.package);
    EXPECT_EQ(kept, (std::vector<std::string>{"a", "c", "e"}));
    EXPECT_EQ(plan.plugins.size(), 1u);
}

TEST_F(ModContent, SummaryCanonicalLines) {
    ModPackage old = legacy_package("old");
    old.options.push_back(integer_option("legacy", "n", "1"));
    ModResolution plan;
    plan.packages.push_back(std::make_shared<const ModPackage>(old));
    ModSelections working;
    working["old"].enabled = true;
    // Differs from the default of 1, so the line n=2 proves that the working selection was read.
    working["old"].values["n"] = "2";
    EXPECT_EQ(plan_summary_text(plan, working, "d1"),
              "source_disc=d1\nold@1.0.0\nfeature:legacy=enabled\nfeature:legacy:n=2\n");

    ModFeature hidden = feature("h", true);
    // The package "host" has no other feature, and neither its name nor the feature shows up in
    // the text below.
    hidden.host_only = true;
    plan.packages.push_back(std::make_shared<const ModPackage>(package("host", {hidden})));
    ModPlanWrite sparse = write(0xab, {0, 0, 0}, {}, "old");
    sparse.feature = "legacy";
    // Each entry prints as offset=bytes followed by a comma, the last one included: "0=0f,2=a0,".
    // The address 0xab prints in hex without a prefix.
    sparse.sparse = {{0, {0x0f}}, {2, {0xa0}}};
    plan.writes = {write(0x10, {0xde, 0xad}, {0xbe, 0xef}, "old"), sparse};
    plan.overlays = {{ModPatchTarget::disc_user, 0x20, {1}, "s", "e", "old", "legacy"}};
    plan.derived_discs = {{"xdelta", "p.xd", "ps", 1234, "os", "old"}};
    // The second plugin has its last flag set and is missing from the expected text.
    plan.plugins = {{"hud", "old", "legacy"}, {"host-hud", "old", "legacy", false, false, false, true}};
    // With a payload, the line gives format, byte count and hash and leaves the path /x out, so
    // moving the file does not change the text. Without a payload, the path is what identifies the
    // resource.
    plan.resources = {{"old", "legacy", "disc", "/x", "psx-disc", "h",
                       std::make_shared<const ModBytes>(ModBytes(1024))},
                      {"old", "legacy", "file", "/media/x.bin", "file", "", nullptr}};
    const std::string text = plan_summary_text(plan, working, "d1");
    EXPECT_EQ(text,
              "source_disc=d1\nold@1.0.0\nfeature:legacy=enabled\nfeature:legacy:n=2\n"
              "main_exe@10:dead>beef:old:f\n"
              "sparse_main_exe@ab:guard=000000:owned=0=0f,2=a0,:old:legacy\n"
              "disc_user_overlay@20:s:e:old:legacy\n"
              "derived_disc:xdelta:ps:1234:os:old\n"
              "plugin:hud:old:legacy\n"
              "resource:old:legacy:disc=psx-disc:1024:h\n"
              "resource:old:legacy:file=/media/x.bin\n");
    // The source disc is part of the text, so the same plan on another disc gives a different
    // summary.
    EXPECT_NE(plan_summary_text(plan, working, "d2"), text);
    working.erase("old");  // without a working selection: the defaults
    EXPECT_NE(plan_summary_text(plan, working, "d1").find("feature:legacy=disabled\nfeature:legacy:n=1\n"),
              std::string::npos);
}

}  // namespace
