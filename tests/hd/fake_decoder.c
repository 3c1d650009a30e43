/* A test plug-in in the movie decoder's form: it opens any file and paints each frame
 * with the file's first byte and the frame's index (0xFF000000 | byte << 16 | index), so
 * a test sees exactly which frame of which file was shown. A file that begins with
 * "broken at N" fails to decode from frame N on. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "movie_decoder/hd_decoder_api.h"

struct hd_decoder {
    hd_decoder_params params;
    long broken_from;
    uint32_t tag;
};

static hd_decoder* fake_open(const char* path, const hd_decoder_params* params) {
    hd_decoder* d = calloc(1, sizeof *d);
    if (!d) return NULL;
    d->params = *params;
    d->broken_from = -1;
    FILE* f = fopen(path, "rb");
    if (f) {
        char head[32] = {0};
        if (fread(head, 1, sizeof head - 1, f) > 0 && strncmp(head, "broken at ", 10) == 0)
            d->broken_from = strtol(head + 10, NULL, 10);
        d->tag = (uint8_t)head[0];
        fclose(f);
    }
    return d;
}

static int fake_read(hd_decoder* d, uint32_t frame, uint32_t* pixels, size_t capacity) {
    const size_t count = (size_t)d->params.width * (size_t)d->params.height;
    if (frame >= (uint32_t)d->params.frame_count || capacity < count) return 0;
    if (d->broken_from >= 0 && frame >= (uint32_t)d->broken_from) return 0;
    for (size_t i = 0; i < count; ++i) pixels[i] = 0xFF000000u | d->tag << 16 | (frame & 0xFFFFu);
    return 1;
}

static void fake_close(hd_decoder* d) { free(d); }

static const hd_decoder_api table = {HD_DECODER_API_VERSION, 0, fake_open, fake_read, fake_close};

const hd_decoder_api* vantorque_hd_decoder(void) { return &table; }
