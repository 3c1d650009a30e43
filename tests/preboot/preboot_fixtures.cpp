/*
 * Builds PlayStation executables and disc images in memory, and swaps the host's message hooks for
 * ones that record. game_disc feeds an executable from psx_exe to make_disc, which wraps one ISO
 * into raw sectors, so both forms of the disc carry the same files. The recording hooks are plain
 * functions sharing one file-level list, so only one BoxRecorder should live at a time.
 */
#include "preboot_fixtures.h"

#include <cstring>

#include "cd_sector.h"
#include "devices/boot/preboot_host.h"
#include "iso_image.h"

namespace preboot_test {

uint8_t text_byte(size_t i) { return static_cast<uint8_t>(i * 13 + 5); }

std::string psx_exe(uint32_t load, uint32_t header_text_size, size_t text_bytes) {
    // The text starts at offset 2048, after a zero-filled header. header_text_size is stored as
    // given, so it may differ from text_bytes.
    std::string exe(2048 + text_bytes, '\0');
    std::memcpy(exe.data(), "PS-X EXE", 8);
    auto* p = reinterpret_cast<uint8_t*>(exe.data());
    vt_test::put_le32(p + 0x10, load);
    vt_test::put_le32(p + 0x18, load);
    vt_test::put_le32(p + 0x1C, header_text_size);
    vt_test::put_le32(p + 0x30, 0x801FFFF0);
    for (size_t i = 0; i < text_bytes; ++i) p[2048 + i] = text_byte(i);
    return exe;
}

Disc make_disc(const vt_test::TempDir& dir, const std::map<std::string, std::string>& files) {
    Disc d;
    d.iso = vt_test::make_iso(dir, files, "VANTORQUE");
    d.bin = vt_test::wrap_mode2_form1(d.iso);
    return d;
}

Disc game_disc(const vt_test::TempDir& dir) {
    return make_disc(dir, {{"SYSTEM.CNF", "BOOT = cdrom:\\SLUS_099.21;1\r\nTCB = 4\r\nEVENT = 10\r\nSTACK = 801FFFF0\r\n"},
                           {"SLUS_099.21", psx_exe(0x80010000, 0x1000, 0x1000)}});
}

namespace {

std::vector<Box> recorded;
void record_error(const std::string& title, const std::string& text) { recorded.push_back({"info", title, text}); }
void record_warning(const std::string& title, const std::string& text) { recorded.push_back({"warning", title, text}); }
std::string default_id(const std::string&, const std::string& id) { return id; }
const preboot_host_ops kRecorder = {record_error, record_warning, default_id};

}  // namespace

BoxRecorder::BoxRecorder() {
    // The list outlives each recorder, so boxes from an earlier one must go first.
    recorded.clear();
    preboot_set_host_ops(&kRecorder);
}
BoxRecorder::~BoxRecorder() { preboot_set_host_ops(nullptr); }
const std::vector<Box>& BoxRecorder::boxes() const { return recorded; }

}  // namespace preboot_test
