/* [game] (or the older [program]): identity, the executable and its layout in
 * guest memory, the discs and the digests that recognise them. */
#include "config/game_toml_sections.h"
#include "config/project_dir.h"
#include "config/psx_exe.h"
#include "config/value_readers.h"

namespace {

// Reads the game's identity, executable, memory layout and discs into game_config.
// read_game_section resolves the executable path first, because read_layout may open that file to
// fill in layout values missing from the TOML. A written value wins over the header, and the entry
// point and stack base have further fallbacks where the load address and text size do not.
constexpr std::uint32_t kDefaultStackBase = 0x801FFFF0u;
constexpr std::uint32_t kTextRounding = 4096;

struct exe_layout {
    std::uint32_t load_address, entry_pc, text_size, stack_base;
};

// The layout from the executable's own header; a file the reader rejects gives
// nothing, and its message is not shown.
bool detect_layout(const std::filesystem::path& exe, exe_layout& out) {
    std::string message;
    const psx_exe_image image = psx_exe_from_file(exe, message);
    if (!image.valid) return false;
    const std::span<const std::uint8_t, PSX_EXE_HEADER_SIZE> header(image.header);
    const std::uint32_t size = psx_exe_word(header, PSX_EXE_OFF_TEXT_SIZE);
    out.load_address = psx_exe_word(header, PSX_EXE_OFF_LOAD);
    out.entry_pc = psx_exe_word(header, PSX_EXE_OFF_ENTRY);
    // Rounds up to whole 4096-byte blocks: 0x1801 becomes 0x2000, and 0x2000 stays as it is. Only
    // a size from the header is rounded; a text_size from the TOML is kept as read.
    out.text_size = (size + kTextRounding - 1) / kTextRounding * kTextRounding;
    out.stack_base = psx_exe_word(header, PSX_EXE_OFF_STACK_BASE);
    return true;
}

void read_layout(const toml::value& game, game_config& cfg) {
    const bool all_given = game.contains("load_address") && game.contains("entry_pc") &&
                           game.contains("text_size") && game.contains("stack_base");
    exe_layout found{};
    // The executable is opened only when at least one of the four keys is missing. With all four
    // written, the layout does not depend on the file being readable.
    const bool detected = !all_given && detect_layout(cfg.exe_path, found);

    if (game.contains("load_address"))
        cfg.load_address = read_hex(game, "load_address", "game.load_address");
    else if (detected)
        cfg.load_address = found.load_address;
    else
        config_fail("game.toml: missing 'load_address' in [game] and could not auto-detect from EXE header");

    // Has to follow the load address, its last fallback. If nothing was detected, load_address
    // must have come from the TOML, or the read would already have failed.
    if (game.contains("entry_pc"))
        cfg.entry_pc = read_hex(game, "entry_pc", "game.entry_pc");
    else
        cfg.entry_pc = detected ? found.entry_pc : cfg.load_address;

    if (game.contains("text_size"))
        cfg.text_size = read_hex(game, "text_size", "game.text_size");
    else if (detected)
        cfg.text_size = found.text_size;
    else
        config_fail("game.toml: missing 'text_size' in [game] and could not auto-detect from EXE header");

    // A header value of 0 counts as no stack base and gives the default, whereas a 0 written in
    // the TOML is kept.
    if (game.contains("stack_base"))
        cfg.stack_base = read_hex(game, "stack_base", "game.stack_base");
    else
        cfg.stack_base = detected && found.stack_base != 0 ? found.stack_base : kDefaultStackBase;
}

}  // namespace

void read_game_section(const toml::value& root, game_toml_context& ctx, game_config& cfg) {
    // If both tables exist, [game] is used and [program] is ignored.
    const char* table = root.contains("game") ? "game" : root.contains("program") ? "program" : nullptr;
    if (!table) config_fail("{}: missing [game] (or [program]) block", ctx.config_text);
    const toml::value& game = toml::find(root, table);

    // The name is required and raises the library's error when absent; id, region and players have
    // defaults.
    cfg.name = toml::find<std::string>(game, "name");
    cfg.id = read_or<std::string>(game, "id", "");
    cfg.region = read_or<std::string>(game, "region", "");
    cfg.players = read_i32_or(game, "players", 1);

    const char* exe_key = game.contains("exe") ? "exe" : game.contains("rom") ? "rom" : nullptr;
    if (!exe_key) config_fail("{}: [game] missing 'exe' or 'rom' field", ctx.config_text);
    ctx.exe_as_written = toml::find<std::string>(game, exe_key);
    cfg.exe_path = resolve_path(ctx.project_dir, ctx.exe_as_written);
    // Needs cfg.exe_path, so it must stay after the path is resolved.
    read_layout(game, cfg);

    std::vector<std::string> discs;
    // "discs" wins over "disc"; the two are not merged. With neither, no disc is added.
    if (game.contains("discs"))
        discs = toml::find<std::vector<std::string>>(game, "discs");
    else if (game.contains("disc"))
        discs.push_back(toml::find<std::string>(game, "disc"));
    for (const auto& disc : discs) cfg.discs.push_back(resolve_path(ctx.project_dir, disc));

    cfg.disc_serials = read_or<std::vector<std::string>>(game, "disc_serials", {});
    // The flag tells a CRC that was written, even as 0, from one that was not given.
    cfg.has_disc_crc = game.contains("disc_crc");
    if (cfg.has_disc_crc) cfg.disc_crc = read_hex(game, "disc_crc", "game.disc_crc");
    cfg.disc_sha1 = lower_ascii(read_or<std::string>(game, "disc_sha1", ""));
    cfg.required_disc_sha256 = read_hash_list(game, "required_disc_sha256");
    cfg.required_disc_fps = read_hash_list(game, "required_disc_fps");
}
