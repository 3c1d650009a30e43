/*
 * Makes the test movies by writing raw frames to a temporary file and running the ffmpeg tool over
 * it. The raw frames are either solid red in rgb24 or grey in yuv420p, and the pixel format named
 * on the command line has to agree with the bytes written. An optional second run copies the
 * encoded stream to add tags. An empty path tells the caller that a run failed.
 */
#include "movie_fixture.h"

#include <filesystem>
#include <fstream>

#include "tool_run.h"

namespace vt_test {

hd_decoder_params params_of(const MovieSpec& spec) {
    return hd_decoder_params{spec.width, spec.height, spec.frames, spec.fps, spec.codec};
}

std::string MovieFolder::make(const std::string& name, const MovieSpec& spec) {
    const std::string out = dir_.path() + "/" + name;
    // The name alone is the key: a second call with another spec under the same name returns the
    // first movie.
    if (std::filesystem::exists(out)) return out;
    const std::string raw = out + ".raw";
    {
        std::ofstream file(raw, std::ios::binary);
        const size_t pixels = size_t(spec.width) * size_t(spec.height);
        std::string frame;
        for (int n = 0; n < spec.frames; ++n) {
            if (spec.red) {
                frame.clear();
                // The length is given because the pixel holds zero bytes, which would end a plain
                // C string after the first one.
                for (size_t i = 0; i < pixels; ++i) frame += std::string("\xff\x00\x00", 3);
            } else {
                // Limited-range luma of the level, chroma neutral.
                const int y = (16 * 255 + grey_level(uint32_t(n)) * 219 + 127) / 255;
                // Frame 10 has level 40, so its luma is (4080 + 8760 + 127) / 255 = 50.
                frame.assign(pixels, char(y));
                // The two quarter-size chroma planes follow the luma: 64x48 gives 3072 bytes of
                // luma and 1536 of chroma.
                frame.append(pixels / 2, char(128));
            }
            file.write(frame.data(), std::streamsize(frame.size()));
        }
    }
    const std::string size = std::to_string(spec.width) + "x" + std::to_string(spec.height);
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "rawvideo",
                                     "-pix_fmt", spec.red ? "rgb24" : "yuv420p", "-s", size, "-r",
                                     std::to_string(spec.fps), "-i", raw};
    // The silent source has no end of its own, so -shortest stops it with the video.
    if (spec.audio) args.insert(args.end(), {"-f", "lavfi", "-i", "anullsrc=r=48000:cl=mono", "-shortest"});
    if (spec.codec == HD_CODEC_AV1) {
        args.insert(args.end(), {"-c:v", "libaom-av1", "-cpu-used", "8", "-row-mt", "1", "-crf", "20"});
    } else {
        args.insert(args.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-qp", "0"});
    }
    // These come after the codec's defaults, so an option given twice takes the spec's value.
    args.insert(args.end(), spec.options.begin(), spec.options.end());
    if (!spec.audio) args.push_back("-an");
    args.insert(args.end(), {"-f", "mp4", out});
    int code = run_tool(args);
    std::filesystem::remove(raw);
    if (code == 0 && !spec.copy_options.empty()) {
        // ffmpeg cannot write over the file it is reading, so the first result moves aside.
        const std::string first = out + ".first.mp4";
        std::filesystem::rename(out, first);
        args = {"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-i", first, "-c", "copy"};
        args.insert(args.end(), spec.copy_options.begin(), spec.copy_options.end());
        args.insert(args.end(), {"-f", "mp4", out});
        code = run_tool(args);
        std::filesystem::remove(first);
    }
    return code == 0 ? out : std::string();
}

}  // namespace vt_test
