// Opening a movie: every property the caller expects is checked against the file's header
// before anything is decoded, and the handle is freed by close_decoder's road on failure.
#include <cstdlib>
#include <limits>

#include "movie_decoder/movie_decoder_internal.h"

namespace vantorque::movie_decoder {

namespace {

constexpr int kIoBufferSize = 65536;
constexpr int64_t kProbeSize = 2097152;
constexpr int64_t kAnalyzeMicroseconds = 1000000;
// 2764800, the largest picture params_valid lets through.
constexpr int kMaxPixels = 1920 * 1440;

// One unsigned comparison checks both ends: for a width of 3 with low 4, the difference -1 becomes
// 4294967295, far above 1916.
bool in_range(int32_t value, int32_t low, int32_t high) { return uint32_t(value - low) <= uint32_t(high - low); }

bool params_valid(const hd_decoder_params& p) {
    return in_range(p.width, 4, 1920) && in_range(p.height, 1, 1440) && in_range(p.frame_count, 1, 54000) &&
           (p.fps == 25 || p.fps == 30) && in_range(p.codec, HD_CODEC_AV1, HD_CODEC_H264);
}

bool open_file(hd_decoder* d, const char* path) {
    if (!valid_utf8(path)) return false;
    d->file = std::fopen(path, "rbe");
    if (!d->file || fseeko(d->file, 0, SEEK_END) != 0) return false;
    // seek_bytes answers FFmpeg's size queries from this value, so it must be set before the
    // demuxer opens. The rewind below lets the demuxer start at byte 0, and an empty file is
    // refused.
    d->file_size = ftello(d->file);
    return fseeko(d->file, 0, SEEK_SET) == 0 && d->file_size > 0;
}

bool open_demuxer(hd_decoder* d) {
    d->format = avformat_alloc_context();
    if (!d->format) return false;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
    if (!buffer) return false;
    d->io = avio_alloc_context(buffer, kIoBufferSize, 0, d, read_bytes, nullptr, seek_bytes);
    if (!d->io) {
        // Until avio_alloc_context succeeds the buffer belongs to this function; afterwards it
        // belongs to d->io and close_decoder frees it.
        av_free(buffer);
        return false;
    }
    // With this flag avformat_close_input leaves pb alone, which is why close_decoder frees d->io
    // itself.
    d->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    d->format->pb = d->io;
    d->format->probesize = kProbeSize;
    d->format->max_analyze_duration = kAnalyzeMicroseconds;
    d->format->max_streams = 1;
    const AVInputFormat* mov = av_find_input_format("mov");
    if (!mov) return false;
    // A failed open frees the context itself and clears the pointer.
    return avformat_open_input(&d->format, nullptr, mov, nullptr) >= 0;
}

bool stream_matches(hd_decoder* d) {
    if (d->format->nb_streams != 1) return false;
    const AVStream* st = d->format->streams[0];
    const AVCodecParameters* par = st->codecpar;
    const AVCodecID codec = d->codec == HD_CODEC_AV1 ? AV_CODEC_ID_AV1 : AV_CODEC_ID_H264;
    if (par->codec_type != AVMEDIA_TYPE_VIDEO || par->codec_id != codec) return false;
    if (uint32_t(par->width) != d->width || uint32_t(par->height) != d->height) return false;
    // A container that gives no frame count reports 0 here and is refused, since frame_count is at
    // least 1.
    if (st->nb_frames != int64_t(d->frame_count)) return false;
    const AVRational frame_rate{int(d->fps), 1};
    // The rates are compared as fractions, so 30000/1001 does not pass for 30.
    if (av_cmp_q(st->avg_frame_rate, frame_rate) != 0) return false;
    if (!square_or_unset(st->sample_aspect_ratio) || !square_or_unset(par->sample_aspect_ratio)) return false;
    // FFmpeg 5.1 keeps the display matrix in the stream's side data.
    if (av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, nullptr)) return false;
    if (av_dict_get(st->metadata, "rotate", nullptr, 0)) return false;
    const AVRational tb = st->time_base;
    // A tick may not last longer than a frame, or neighbouring frames would share a timestamp and
    // could not be told apart. At 30 fps a base of 1/15360 passes and 1/24 does not.
    if (tb.num <= 0 || tb.den <= 0 || av_cmp_q(tb, AVRational{1, int(d->fps)}) > 0) return false;
    d->start = st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time;
    // The movie's length in ticks: 300 frames at 30 fps in a 1/15360 base give 153600. The check
    // below keeps start plus any frame's offset within int64_t, which seek_to relies on when it
    // adds them.
    const int64_t duration = av_rescale_q(int64_t(d->frame_count), AVRational{1, int(d->fps)}, tb);
    return duration > 0 && d->start <= std::numeric_limits<int64_t>::max() - duration;
}

bool open_codec(hd_decoder* d) {
    // The lookup is by name, so an FFmpeg built without this decoder fails the open instead of
    // picking another one.
    const AVCodec* codec = avcodec_find_decoder_by_name(d->codec == HD_CODEC_AV1 ? "libdav1d" : "h264");
    if (!codec) return false;
    d->codec_context = avcodec_alloc_context3(codec);
    if (!d->codec_context || avcodec_parameters_to_context(d->codec_context, d->format->streams[0]->codecpar) < 0)
        return false;
    // Thread count and pixel limit must be in place before avcodec_open2 sets the decoder up.
    d->codec_context->thread_count = 4;
    d->codec_context->max_pixels = kMaxPixels;
    return avcodec_open2(d->codec_context, codec, nullptr) >= 0;
}

}  // namespace

hd_decoder* open_decoder(const char* path, const hd_decoder_params* params) {
    if (!path || !params || !params_valid(*params)) return nullptr;
    // FFmpeg's warnings would reach the game's console: the plug-in prints nothing.
    av_log_set_level(AV_LOG_QUIET);
    // Zeroed memory makes every pointer null, so close_decoder can run after a failure at any
    // step. It also sets next_frame to 0, so a first read of frame 0 needs no seek.
    auto* d = static_cast<hd_decoder*>(std::calloc(1, sizeof(hd_decoder)));
    if (!d) return nullptr;
    d->width = uint32_t(params->width);
    d->height = uint32_t(params->height);
    d->frame_count = uint32_t(params->frame_count);
    d->fps = uint32_t(params->fps);
    d->codec = params->codec;
    // The order matters: each step uses what the ones before it left in d, and the first failure
    // skips the rest.
    const bool opened = open_file(d, path) && open_demuxer(d) && stream_matches(d) && open_codec(d) &&
                        (d->packet = av_packet_alloc()) != nullptr && (d->frame = av_frame_alloc()) != nullptr;
    if (!opened) {
        close_decoder(d);
        return nullptr;
    }
    d->stream = 0;
    return d;
}

void close_decoder(hd_decoder* d) {
    if (!d) return;
    sws_freeContext(d->scaler);
    av_frame_free(&d->frame);
    av_packet_free(&d->packet);
    avcodec_free_context(&d->codec_context);
    // The demuxer goes before the I/O context it reads through, and the file comes after both
    // because read_bytes and seek_bytes use it. The FFmpeg calls above accept members still null
    // from a partial open.
    avformat_close_input(&d->format);
    if (d->io) {
        // FFmpeg may have swapped the buffer given at the start for one of its own.
        av_freep(&d->io->buffer);
        avio_context_free(&d->io);
    }
    if (d->file) std::fclose(d->file);
    std::free(d);
}

}  // namespace vantorque::movie_decoder
