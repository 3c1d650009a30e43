/* The movie decoder plug-in's one entry: vantorque_hd_decoder gives the table through which
 * both programs open an HD movie, read its frames as BGRA pictures and close it. Every
 * failure is a null handle or a 0 result; the plug-in prints nothing. */
#ifndef VANTORQUE_HD_DECODER_API_H
#define VANTORQUE_HD_DECODER_API_H
#include <stddef.h>
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

#define HD_DECODER_API_VERSION 1u
#define HD_DECODER_EXPORT_NAME "vantorque_hd_decoder"

/* What the caller expects of the movie; anything else in the file is refused. */
typedef struct hd_decoder_params {
    int32_t width;        /* 4..1920 */
    int32_t height;       /* 1..1440 */
    int32_t frame_count;  /* 1..54000 */
    int32_t fps;          /* 25 or 30: also the grid frames are numbered on */
    int32_t codec;        /* 1 = AV1, 2 = H.264 */
} hd_decoder_params;

enum { HD_CODEC_AV1 = 1, HD_CODEC_H264 = 2 };

typedef struct hd_decoder hd_decoder;

typedef struct hd_decoder_api {
    uint32_t version; /* HD_DECODER_API_VERSION */
    uint32_t zero;    /* keeps the pointers 8-byte aligned */
    /* path: zero-terminated UTF-8. Null when the file is not the movie the params describe. */
    hd_decoder* (*open_decoder)(const char* path, const hd_decoder_params* params);
    /* Decodes frame into width x height BGRA pixels (capacity counts pixels). 1 or 0. */
    int (*read_frame)(hd_decoder* decoder, uint32_t frame, uint32_t* pixels, size_t capacity);
    /* Frees the handle; null does nothing. */
    void (*close_decoder)(hd_decoder* decoder);
} hd_decoder_api;

typedef const hd_decoder_api* (*hd_decoder_entry)(void);

/* The library's only export; the same table on every call. */
const hd_decoder_api* vantorque_hd_decoder(void);

#ifdef __cplusplus
}
#endif
#endif
