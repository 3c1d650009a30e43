/* PS-X EXE files: the 2048-byte header and the text the console copies into
 * main RAM, with the checks that decide whether an image can be placed. */
#ifndef VT_CONFIG_PSX_EXE_H
#define VT_CONFIG_PSX_EXE_H

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

enum : std::uint32_t {
    PSX_EXE_HEADER_SIZE = 2048,
    PSX_EXE_MIN_FILE_SIZE = 2052,  // header plus one instruction
    PSX_EXE_OFF_ENTRY = 0x010,
    PSX_EXE_OFF_LOAD = 0x018,
    PSX_EXE_OFF_TEXT_SIZE = 0x01C,
    PSX_EXE_OFF_BSS_START = 0x028,
    PSX_EXE_OFF_BSS_SIZE = 0x02C,
    PSX_EXE_OFF_STACK_BASE = 0x030,
    PSX_EXE_OFF_GUARD_TAG = 0x7E0,  // "MRVTGRD1"
    PSX_EXE_OFF_GUARD_LENGTH = 0x7E8,
    PSX_EXE_GUARD_MAX = 4096,
    PSX_MAIN_RAM_WINDOW = 0x800000,
};

struct psx_exe_image {
    std::array<std::uint8_t, PSX_EXE_HEADER_SIZE> header{};
    std::vector<std::uint8_t> text;
    std::uint32_t guard_trailer_length = 0;
    bool valid = false;
};

// `message` is replaced only when a check fails (or warns); it is kept otherwise.
psx_exe_image psx_exe_from_file(const std::filesystem::path& path, std::string& message);
psx_exe_image psx_exe_from_buffer(std::span<const std::uint8_t> bytes, std::string& message);
bool psx_exe_check_header(std::span<const std::uint8_t, PSX_EXE_HEADER_SIZE> header, std::string& message);
bool psx_exe_check_layout(const psx_exe_image& image, std::string& message);

// The segment base of a main-RAM address (KUSEG, KSEG0 or KSEG1), else 0xFFFFFFFF.
std::uint32_t psx_segment_base(std::uint32_t address);

// Little-endian header word at `offset`.
std::uint32_t psx_exe_word(std::span<const std::uint8_t, PSX_EXE_HEADER_SIZE> header, std::uint32_t offset);

#endif
