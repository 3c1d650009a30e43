/*
 * Writes BIN/CUE discs with made-up content into a temporary directory and has them packed into
 * CHD files. write_disc goes through the tracks once and grows the BIN and the cue sheet together,
 * while track_bytes supplies each track's frames. One seeded random generator is shared by all
 * tracks, so a disc is the same on every run, but changing a track that draws from it also changes
 * the random content of later ones. make_chd_disc must write the disc first, since the conversion
 * starts from the cue's path.
 */
#include "chd_fixtures.h"

#include <cmath>
#include <cstdio>
#include <random>

#include "cd_sector.h"

namespace chd_test {
namespace {

// Minutes, seconds and frames at 75 frames a second, so a minute is 4500 frames: 4700 gives
// 01:02:50.
std::string cue_time(int frames) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", frames / 4500, frames / 75 % 60, frames % 75);
    return text;
}

std::string track_bytes(const TrackSpec& t, int frames, uint32_t first_lba, std::mt19937& rng) {
    std::string out;
    out.reserve(size_t(frames) * 2352);
    switch (t.fill) {
    case Fill::mode1:
    case Fill::mode2:
        for (int i = 0; i < frames; ++i) {
            std::string user(2048, '\0');
            // Text-like sectors and noise by turns, so that some compress and some do not.
            for (size_t b = 0; b < user.size(); ++b) user[b] = char(i % 3 ? 'a' + rng() % 8 : rng());
            const uint32_t lba = first_lba + uint32_t(i);
            out += t.fill == Fill::mode1 ? vt_test::mode1_sector(user, lba) : vt_test::mode2_form1_sector(user, lba);
        }
        break;
    case Fill::repeated: {
        std::string sector(2352, '\0');
        for (size_t b = 0; b < sector.size(); ++b) sector[b] = char(b * 7 % 251);
        for (int i = 0; i < frames; ++i) out += sector;
        break;
    }
    case Fill::random:
        for (int i = 0; i < frames * 2352; ++i) out += char(rng());
        break;
    case Fill::sine:
        // A frame holds 588 stereo samples of 4 bytes, which is 2352 bytes. Samples go out left
        // then right, low byte first.
        for (int i = 0; i < frames * 588; ++i) {
            const int16_t left = int16_t(9000 * std::sin(i / 9.0)), right = int16_t(7000 * std::sin(i / 23.0));
            for (int16_t v : {left, right}) {
                out += char(uint16_t(v) & 0xFF);
                out += char(uint16_t(v) >> 8);
            }
        }
        break;
    }
    return out;
}

}  // namespace

std::string write_disc(const vt_test::TempDir& dir, const std::string& name, const std::vector<TrackSpec>& tracks) {
    std::mt19937 rng(2448);
    std::string bin, cue = "FILE \"" + name + ".bin\" BINARY\n";
    uint32_t lba = 0;  // disc LBA, generated pregaps included
    for (size_t i = 0; i < tracks.size(); ++i) {
        const TrackSpec& t = tracks[i];
        char head[64];
        std::snprintf(head, sizeof head, "  TRACK %02zu %s\n", i + 1,
                      t.audio                 ? "AUDIO"
                      : t.fill == Fill::mode1 ? "MODE1/2352"
                                              : "MODE2/2352");
        cue += head;
        // The track's place in the BIN, counted in frames, which the cue's INDEX times use. It
        // falls behind lba once a PREGAP has been generated: the last track of mixed_disc starts
        // at BIN frame 462 but, after its pregap of 150, at LBA 612.
        const int at = int(bin.size() / 2352);
        if (t.pregap) cue += "    PREGAP " + cue_time(t.pregap) + "\n";
        if (t.index00) cue += "    INDEX 00 " + cue_time(at) + "\n";
        cue += "    INDEX 01 " + cue_time(at + t.index00) + "\n";
        lba += uint32_t(t.pregap);
        if (t.index00) bin += std::string(size_t(t.index00) * 2352, '\0');
        // The sector headers carry disc addresses, so the first frame's address has to skip both
        // kinds of pregap.
        bin += track_bytes(t, t.frames, lba + uint32_t(t.index00), rng);
        lba += uint32_t(t.index00 + t.frames);
    }
    dir.write(name + ".bin", bin);
    return dir.write(name + ".cue", cue);
}

std::string make_chd_disc(const vt_test::TempDir& dir, const std::string& name, const std::vector<TrackSpec>& tracks,
                          const vt_test::ChdOptions& options) {
    const std::string cue = write_disc(dir, name, tracks);
    const std::string chd = dir.path() + "/" + name + ".chd";
    vt_test::make_chd(cue, chd, options);
    return chd;
}

const std::vector<TrackSpec>& mixed_disc() {
    static const std::vector<TrackSpec> disc = {
        {false, Fill::mode1, 101}, {false, Fill::mode2, 70},    {false, Fill::repeated, 83},
        {false, Fill::random, 61}, {true, Fill::sine, 110, 37}, {true, Fill::sine, 101, 0, 150},
    };
    return disc;
}

}  // namespace chd_test
