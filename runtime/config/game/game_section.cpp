/* [game] (or the older [program]): identity, the executable and its layout in
 * guest memory, the discs and the digests that recognise them. */
#include <optional>

#include "config/game/game_toml_sections.h"
#include "config/project_dir.h"
#include "config/psx_exe.h"
#include "config/value_readers.h"

namespace {

// Stands in when neither the key nor a non-zero header word gives a stack address.
constexpr std::uint32_t kDefaultStackBase = 0x801FFFF0u;
// The header's text size is rounded up to a multiple of this; a size given in the TOML is not
// rounded.
constexpr std::uint32_t kTextRounding = 4096;

struct exe_layout {
    std::uint32_t load_address, entry_pc, text_size, stack_base;
};

// The layout from the executable's own header; a file the reader rejects gives
// nothing, and its message is not shown.
std::optional<exe_layout> detect_layout(const std::filesystem::path& exe) {
    // Filled by the reader and then dropped: the caller reports a missing key in its own words
    // instead.
    std::string message;
    const psx_exe_image image = psx_exe_from_file(exe, message);
    if (!image.valid) return std::nullopt;
    const std::span<const std::uint8_t, PSX_EXE_HEADER_SIZE> header(image.header);
    const std::uint32_t size = psx_exe_word(header, PSX_EXE_OFF_TEXT_SIZE);
    // Adding 4095 before the division rounds up. A size of 0x1234 (4660) gives 8755 / 4096 = 2 and
    // so 8192, while an exact 8192 stays 8192.
    return exe_layout{psx_exe_word(header, PSX_EXE_OFF_LOAD), psx_exe_word(header, PSX_EXE_OFF_ENTRY),
                      (size + kTextRounding - 1) / kTextRounding * kTextRounding,
                      psx_exe_word(header, PSX_EXE_OFF_STACK_BASE)};
}

// The key when present (taken as written, no range check), else the header's value.
std::optional<std::uint32_t> layout_value(const toml::value& game, const char* key,
                                          const std::optional<exe_layout>& found,
                                          std::uint32_t exe_layout::*field) {
    // Messages are labelled "game." even when the table being read is the older [program].
    if (game.contains(key)) return read_hex(game, key, std::string("game.") + key);
    if (found) return *found.*field;
    return std::nullopt;
}

// Each of the four values is settled on its own, so a file may give some keys and take the others
// from the header. cfg.exe_path must be set before this runs.
void read_layout(const toml::value& game, game_config& cfg) {
    const bool all_given = game.contains("load_address") && game.contains("entry_pc") &&
                           game.contains("text_size") && game.contains("stack_base");
    // With all four keys present the executable is not opened here, so a file the header reader
    // would reject does not matter to this step.
    const std::optional<exe_layout> found = all_given ? std::nullopt : detect_layout(cfg.exe_path);

    const auto load = layout_value(game, "load_address", found, &exe_layout::load_address);
    // config_fail throws, so the dereference below is reached only with a value.
    if (!load) config_fail("game.toml: missing 'load_address' in [game] and could not auto-detect from EXE header");
    cfg.load_address = *load;
    // The entry point has a fallback instead of an error: without a key or a usable header,
    // execution starts at the load address. cfg.load_address must therefore be assigned first.
    cfg.entry_pc = layout_value(game, "entry_pc", found, &exe_layout::entry_pc).value_or(cfg.load_address);
    const auto size = layout_value(game, "text_size", found, &exe_layout::text_size);
    if (!size) config_fail("game.toml: missing 'text_size' in [game] and could not auto-detect from EXE header");
    cfg.text_size = *size;
    // A header without a stack word leaves the console's usual stack top.
    if (game.contains("stack_base"))
        cfg.stack_base = read_hex(game, "stack_base", "game.stack_base");
    else
        cfg.stack_base = found && found->stack_base != 0 ? found->stack_base : kDefaultStackBase;
}

}  // namespace

void read_game_section(const toml::value& root, game_toml_context& ctx, game_config& cfg) {
    // When both tables exist, [game] wins and [program] is not looked at.
    const char* table = root.contains("game") ? "game" : root.contains("program") ? "program" : nullptr;
    if (!table) config_fail("{}: missing [game] (or [program]) block", ctx.config_text);
    const toml::value& game = toml::find(root, table);

    cfg.name = toml::find<std::string>(game, "name");
    cfg.id = read_or<std::string>(game, "id", "");
    cfg.region = read_or<std::string>(game, "region", "");
    cfg.players = read_i32_or(game, "players", 1);

    // "exe" takes precedence over "rom"; both name the same setting.
    const char* exe_key = game.contains("exe") ? "exe" : game.contains("rom") ? "rom" : nullptr;
    if (!exe_key) config_fail("{}: [game] missing 'exe' or 'rom' field", ctx.config_text);
    // The text is kept in ctx as well, because resolve_path replaces it in cfg and readers later
    // in the sequence get the same ctx.
    ctx.exe_as_written = toml::find<std::string>(game, exe_key);
    cfg.exe_path = resolve_path(ctx.project_dir, ctx.exe_as_written);
    read_layout(game, cfg);

    // A "discs" array hides a single "disc" key. With neither key the list stays empty, which is
    // not an error here.
    std::vector<std::string> discs;
    if (game.contains("discs"))
        discs = toml::find<std::vector<std::string>>(game, "discs");
    else if (game.contains("disc"))
        discs.push_back(toml::find<std::string>(game, "disc"));
    // Disc paths resolve against the project folder, as the executable does, and keep their order
    // in the file.
    for (const auto& disc : discs) cfg.discs.push_back(resolve_path(ctx.project_dir, disc));

    cfg.disc_serials = read_or<std::vector<std::string>>(game, "disc_serials", {});
    // The flag tells a given checksum of 0 apart from an absent key.
    cfg.has_disc_crc = game.contains("disc_crc");
    if (cfg.has_disc_crc) cfg.disc_crc = read_hex(game, "disc_crc", "game.disc_crc");
    // Lower-cased so that the digest can be written in either case.
    cfg.disc_sha1 = lower_ascii(read_or<std::string>(game, "disc_sha1", ""));
    cfg.required_disc_sha256 = read_hash_list(game, "required_disc_sha256");
    cfg.required_disc_fps = read_hash_list(game, "required_disc_fps");
}
