// Seconds of 48 kHz stereo pulled from the audio bridge (fed at 44.1 kHz) per CPU second;
// prints the figure and fails below 200.
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "host/audio/audio_bridge.h"

int main() {
    AudioBridgeConfig c{};
    audio_bridge_default_config(&c);
    c.input_rate = 44100.0;
    c.output_rate = 48000.0;
    AudioBridge b{};
    if (audio_bridge_init(&b, &c) != 0) return 2;
    std::vector<int16_t> in(441 * 2), out(480 * 2);
    for (size_t k = 0; k < 441; ++k) in[2 * k] = in[2 * k + 1] = int16_t(8000 * std::sin(k * 0.142));
    for (int i = 0; i < 18; ++i) audio_bridge_push(&b, in.data(), 441);
    const int blocks = 100 * 120;  // two minutes of output
    const std::clock_t t0 = std::clock();
    long sink = 0;
    for (int i = 0; i < blocks; ++i) {
        audio_bridge_push(&b, in.data(), 441);
        audio_bridge_pull(&b, out.data(), 480);
        sink += out[0];
    }
    const double cpu = double(std::clock() - t0) / CLOCKS_PER_SEC;
    const double audio_s = blocks * 480 / 48000.0;
    const double ratio = cpu > 0 ? audio_s / cpu : 1e9;
    std::printf("bench_audio_bridge: %.1f s of 48 kHz stereo per CPU second (%.1f s in %.3f s, underruns=%llu, %ld)\n",
                ratio, audio_s, cpu, (unsigned long long)b.underruns, sink & 1);
    audio_bridge_free(&b);
    return ratio >= 200.0 ? 0 : 1;
}
