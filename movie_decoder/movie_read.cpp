// Reading one frame by number: sequential reads and short skips decode on, anything else
// seeks to the key frame before it; the frame found is converted to BGRA.
#include <limits>

#include "movie_decoder/movie_decoder_internal.h"

namespace vantorque::movie_decoder {

namespace {

// A skip this far forward decodes through: a seek restarts from a key frame.
constexpr uint32_t kSkipWindow = 12;
// Frames one read may decode before giving up.
constexpr int kDecodeBudget = 512;

AVRational frame_base(const hd_decoder* d) { return AVRational{1, int(d->fps)}; }

bool seek_to(hd_decoder* d, uint32_t frame) {
    const AVRational tb = d->format->streams[d->stream]->time_base;
    const int64_t target = av_rescale_q(int64_t(frame), frame_base(d), tb) + d->start;
    ++d->seeks;
    if (av_seek_frame(d->format, d->stream, target, AVSEEK_FLAG_BACKWARD) < 0) return false;
    avcodec_flush_buffers(d->codec_context);
    d->end_of_stream = 0;
    return true;
}

// The next decoded frame into d->frame; false on any error or the end of the stream.
bool receive(hd_decoder* d) {
    for (;;) {
        int r = avcodec_receive_frame(d->codec_context, d->frame);
        if (r >= 0) {
            ++d->frames_decoded;
            return true;
        }
        if (r != AVERROR(EAGAIN) || d->end_of_stream) return false;
        r = av_read_frame(d->format, d->packet);
        if (r == AVERROR_EOF) {
            d->end_of_stream = 1;
            if (avcodec_send_packet(d->codec_context, nullptr) < 0) return false;
            continue;
        }
        if (r < 0) return false;
        r = avcodec_send_packet(d->codec_context, d->packet);
        av_packet_unref(d->packet);
        if (r < 0) return false;
    }
}

// The frame's number on the frame grid, or -1 when it sits off the grid or is not plain.
int64_t frame_number(const hd_decoder* d, const AVFrame* f) {
    const int64_t ts = f->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE) return -1;
    if (d->start < 0 && ts > std::numeric_limits<int64_t>::max() + d->start) return -1;
    if (ts < d->start) return -1;
    const int64_t offset = ts - d->start;
    const AVRational tb = d->format->streams[d->stream]->time_base;
    const int64_t n = av_rescale_q(offset, tb, frame_base(d));
    if (n < 0 || n >= int64_t(d->frame_count) || av_rescale_q(n, frame_base(d), tb) != offset) return -1;
    if (!square_or_unset(f->sample_aspect_ratio)) return -1;
    if (av_frame_get_side_data(f, AV_FRAME_DATA_DISPLAYMATRIX)) return -1;
    return n;
}

// The scaler for the frame, or null when the frame is not the picture expected.
SwsContext* scaler_for(hd_decoder* d) {
    const AVFrame* f = d->frame;
    const auto format = AVPixelFormat(f->format);
    if (uint32_t(f->width) != d->width || uint32_t(f->height) != d->height) return nullptr;
    if (format != AV_PIX_FMT_YUV420P && format != AV_PIX_FMT_YUVJ420P && format != AV_PIX_FMT_YUV420P10LE)
        return nullptr;
    const int w = int(d->width), h = int(d->height);
    d->scaler = sws_getCachedContext(d->scaler, w, h, format, w, h, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr,
                                     nullptr);
    if (!d->scaler) return nullptr;
    const bool bt601 = f->colorspace == AVCOL_SPC_BT470BG || f->colorspace == AVCOL_SPC_SMPTE170M;
    const int* coefficients = sws_getCoefficients(bt601 ? SWS_CS_ITU601 : SWS_CS_ITU709);
    const int full_in = f->color_range == AVCOL_RANGE_JPEG;
    if (sws_setColorspaceDetails(d->scaler, coefficients, full_in, coefficients, 1, 0, 1 << 16, 1 << 16) < 0)
        return nullptr;
    return d->scaler;
}

}  // namespace

int read_frame(hd_decoder* d, uint32_t frame, uint32_t* pixels, size_t capacity) {
    if (!d || !pixels || frame >= d->frame_count) return 0;
    if (uint64_t(d->width) * d->height > uint64_t(capacity)) return 0;
    if ((frame < d->next_frame || frame - d->next_frame > kSkipWindow) && !seek_to(d, frame)) return 0;
    int budget = kDecodeBudget;
    for (;;) {
        if (!receive(d)) return 0;
        const int64_t n = frame_number(d, d->frame);
        if (n < 0 || n > int64_t(frame)) {
            av_frame_unref(d->frame);
            return 0;
        }
        if (n == int64_t(frame)) break;
        av_frame_unref(d->frame);
        if (--budget == 0) return 0;
    }
    SwsContext* scaler = scaler_for(d);
    if (!scaler) {
        av_frame_unref(d->frame);
        return 0;
    }
    uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(pixels), nullptr, nullptr, nullptr};
    const int strides[4] = {int(d->width) * 4, 0, 0, 0};
    const int rows = sws_scale(scaler, d->frame->data, d->frame->linesize, 0, int(d->height), planes, strides);
    av_frame_unref(d->frame);
    d->next_frame = frame + 1;
    return rows == int(d->height) ? 1 : 0;
}

}  // namespace vantorque::movie_decoder
