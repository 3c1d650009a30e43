// Fuzz entry of the unlock sound's check: any bytes as a WAV file. A sound that passes has
// at least one and at most ten seconds of stereo pairs at a rate the game plays, and
// checking the same bytes again gives the same samples.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "launcher/shared/achievements/unlock_sound.h"

using namespace vantorque::achievements;

bool fuzz_unlock_wav(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    const auto result = check_unlock_sound(bytes);
    if (const auto* text = std::get_if<std::string>(&result)) return !text->empty() && (*text)[0] >= 'a';
    const Clip& clip = std::get<Clip>(result);
    const size_t frames = clip.samples.size() / 2;
    if (clip.samples.size() % 2 || frames == 0 || frames > size_t(clip.frames_per_second) * 10) return false;
    if (clip.frames_per_second < 8000 || clip.frames_per_second > 192000) return false;
    return std::get<Clip>(check_unlock_sound(bytes)).samples == clip.samples;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_unlock_wav(data, size)) __builtin_trap();
    return 0;
}
#endif
