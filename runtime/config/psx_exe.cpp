/*
 * Decodes a PS-X EXE and decides whether its image can be placed in main RAM. The file path reads
 * every byte and hands over to the buffer path, which copies the header, checks it, compares the
 * byte count with it, then copies the text and runs the layout check. The layout check repeats the
 * header check, so it also works on an image put together elsewhere. A failed check writes the
 * message and leaves `valid` false; a header warning writes it too, yet the image can still be
 * valid.
 */
#include "config/psx_exe.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include <fmt/format.h>

namespace {

using header_view = std::span<const std::uint8_t, PSX_EXE_HEADER_SIZE>;

// Called with bases psx_segment_base has accepted, so the default case stands for 0xA0000000.
const char* segment_name(std::uint32_t base) {
    switch (base) {
    case 0x00000000u: return "KUSEG";
    case 0x80000000u: return "KSEG0";
    default: return "KSEG1";
    }
}

bool has_guard_tag(header_view header) {
    return std::memcmp(header.data() + PSX_EXE_OFF_GUARD_TAG, "MRVTGRD1", 8) == 0;
}

// The trailer must leave at least one word of text beside it: a length of 16 needs a text size of
// 20 or more. An unusable length counts as no trailer, not as an error.
std::uint32_t guard_length(header_view header, std::uint32_t text_size) {
    if (!has_guard_tag(header)) return 0;
    const std::uint32_t length = psx_exe_word(header, PSX_EXE_OFF_GUARD_LENGTH);
    const bool usable = length != 0 && length % 4 == 0 && length <= PSX_EXE_GUARD_MAX &&
                        static_cast<std::uint64_t>(text_size) >= std::uint64_t{length} + 4;
    return usable ? length : 0;
}

}  // namespace

std::uint32_t psx_exe_word(header_view header, std::uint32_t offset) {
    const std::uint8_t* p = header.data() + offset;
    // Each byte is widened before its shift, so a top byte of 0x80 or more does not land in the
    // sign bit of an int. Bytes 00 00 01 80 give 0x80010000. The offset is not checked and must be
    // at most 2044.
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

std::uint32_t psx_segment_base(std::uint32_t address) {
    // The top three bits are the segment, the other 29 the physical address. 0x80010000 has base
    // 0x80000000 and physical 0x10000, inside the window; 0x80800000 is just past it. Failure is
    // 0xFFFFFFFF because 0 is a real base, KUSEG.
    const std::uint32_t base = address & 0xE0000000u;
    const bool ram_segment = base == 0x00000000u || base == 0x80000000u || base == 0xA0000000u;
    return ram_segment && (address & 0x1FFFFFFFu) < PSX_MAIN_RAM_WINDOW ? base : 0xFFFFFFFFu;
}

bool psx_exe_check_header(header_view header, std::string& message) {
    if (std::memcmp(header.data(), "PS-X EXE", 8) != 0) {
        // The header text may lack a terminator, so its length is bounded to the 8 magic bytes.
        const auto* text = reinterpret_cast<const char*>(header.data());
        message = fmt::format("Invalid magic identifier. Expected 'PS-X EXE', got '{}'",
                              std::string(text, strnlen(text, 8)));
        return false;
    }
    const std::uint32_t load = psx_exe_word(header, PSX_EXE_OFF_LOAD);
    const std::uint32_t entry = psx_exe_word(header, PSX_EXE_OFF_ENTRY);
    const std::uint32_t size = psx_exe_word(header, PSX_EXE_OFF_TEXT_SIZE);
    const std::uint32_t load_base = psx_segment_base(load);
    if (load_base == 0xFFFFFFFFu) {
        message = fmt::format("Invalid load address 0x{:08X}. Must be in main RAM: KUSEG "
                              "0x00000000-0x007FFFFF, KSEG0 0x80000000-0x807FFFFF or KSEG1 "
                              "0xA0000000-0xA07FFFFF", load);
        return false;
    }
    if (size == 0) {
        message = "Invalid file size: 0 bytes";
        return false;
    }
    if (size > PSX_MAIN_RAM_WINDOW) {
        message = fmt::format("Suspicious file size: {} bytes (> 8 MiB main-RAM window)", size);
        return false;
    }
    // Both terms are at most 0x800000 by now, so the sum cannot wrap. Load 0x807FF000 with size
    // 0x1000 ends exactly at the window's end and passes; 0x1001 fails.
    if ((load & 0x1FFFFFFFu) + size > PSX_MAIN_RAM_WINDOW) {
        message = fmt::format("Load region overflows RAM: 0x{:08X}-0x{:08X} (beyond 0x{:08X})", load,
                              std::uint64_t{load} + size, load_base + PSX_MAIN_RAM_WINDOW);
        return false;
    }
    const std::uint32_t entry_base = psx_segment_base(entry);
    if (entry_base == 0xFFFFFFFFu) {
        message = fmt::format("Invalid entry point 0x{:08X}. Must be in main RAM (KUSEG, KSEG0 or KSEG1)",
                              entry);
        return false;
    }
    if (entry_base != load_base) {
        message = fmt::format("Entry point 0x{:08X} ({}) and load address 0x{:08X} ({}) are in different "
                              "segments; an image has one link segment",
                              entry, segment_name(entry_base), load, segment_name(load_base));
        return false;
    }
    const std::uint32_t end = load + size;
    // This one sets the message but still succeeds, so callers must go by the result, not by
    // whether the message is empty. Plain comparison works because both addresses share a segment.
    if (entry < load || entry >= end)
        message = fmt::format("Warning: Entry point 0x{:08X} is outside loaded range [0x{:08X}, 0x{:08X}). "
                              "This may indicate overlay-based loading.", entry, load, end);
    return true;
}

bool psx_exe_check_layout(const psx_exe_image& image, std::string& message) {
    const header_view header(image.header);
    if (!psx_exe_check_header(header, message)) return false;
    const std::uint32_t size = psx_exe_word(header, PSX_EXE_OFF_TEXT_SIZE);
    if (image.text.size() != size) {
        message = fmt::format("Code data size mismatch: header specifies {} bytes, got {}", size,
                              image.text.size());
        return false;
    }
    const std::uint32_t bss_size = psx_exe_word(header, PSX_EXE_OFF_BSS_SIZE);
    if (bss_size == 0) return true;

    const std::uint32_t load = psx_exe_word(header, PSX_EXE_OFF_LOAD);
    const std::uint32_t bss = psx_exe_word(header, PSX_EXE_OFF_BSS_START);
    // Compared as physical addresses, so a BSS address given through another segment is still
    // matched against the same RAM.
    const std::uint32_t text_phys = load & 0x1FFFFFFFu;
    const std::uint32_t text_end_phys = (load + size) & 0x1FFFFFFFu;
    const std::uint32_t bss_phys = bss & 0x1FFFFFFFu;
    if (bss_phys >= text_end_phys) return true;
    const char* clash = nullptr;
    if (bss_phys < text_phys) {
        clash = "BSS section [0x{:08X}, 0x{:08X}) begins before code [0x{:08X}, 0x{:08X})";
    } else {
        // A BSS that starts inside the text is accepted if everything from there to the text's end
        // is zero. With text at 0x10000, size 0x800, and BSS at 0x10600, bytes 0x600 to 0x7FF are
        // tested.
        const auto first = image.text.begin() + (bss_phys - text_phys);
        if (std::all_of(first, image.text.end(), [](std::uint8_t b) { return b == 0; })) return true;
        clash = "BSS section [0x{:08X}, 0x{:08X}) overlaps non-zero code/data [0x{:08X}, 0x{:08X})";
    }
    message = fmt::format(fmt::runtime(clash), bss, bss + bss_size, load, load + size);
    return false;
}

psx_exe_image psx_exe_from_buffer(std::span<const std::uint8_t> bytes, std::string& message) {
    psx_exe_image image;
    // This minimum also keeps the fixed-size header copy below within the buffer.
    if (bytes.size() < PSX_EXE_MIN_FILE_SIZE) {
        message = fmt::format("Buffer too small: {} bytes (minimum 2052 bytes)", bytes.size());
        return image;
    }
    std::copy_n(bytes.begin(), PSX_EXE_HEADER_SIZE, image.header.begin());
    const header_view header(image.header);
    if (!psx_exe_check_header(header, message)) return image;
    const std::uint32_t size = psx_exe_word(header, PSX_EXE_OFF_TEXT_SIZE);
    const std::uint64_t total = std::uint64_t{PSX_EXE_HEADER_SIZE} + size;
    // The count must match exactly, so padded files are refused as well as cut ones: a text size
    // of 0x800 needs 4096 bytes.
    if (bytes.size() != total) {
        message = fmt::format("File size mismatch: header specifies {} bytes total (2048 + {}), got {}",
                              total, size, bytes.size());
        return image;
    }
    image.text.assign(bytes.begin() + PSX_EXE_HEADER_SIZE, bytes.end());
    image.guard_trailer_length = guard_length(header, size);
    image.valid = psx_exe_check_layout(image, message);
    return image;
}

psx_exe_image psx_exe_from_file(const std::filesystem::path& path, std::string& message) {
    // A folder opens as a stream on this system but is not a file to read.
    std::error_code ec;
    const bool folder = std::filesystem::is_directory(path, ec);
    std::ifstream in;
    if (!folder) in.open(path, std::ios::binary | std::ios::ate);
    if (folder || !in) {
        message = fmt::format("Failed to open file: {}", path.string());
        return {};
    }
    // Opened at the end, so the position is the file size; the read needs the seek back to 0.
    const std::streamoff size = in.tellg();
    if (size < 0) {
        message = "Failed to read file";
        return {};
    }
    if (size < PSX_EXE_MIN_FILE_SIZE) {
        message = fmt::format("File too small: {} bytes (minimum 2052 bytes)", size);
        return {};
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        message = "Failed to read file";
        return {};
    }
    return psx_exe_from_buffer(bytes, message);
}
