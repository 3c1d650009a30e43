/* Constant tables of the voice engine, shared with the XA decoder. */
#ifndef MORVELANT_DEVICES_SPU_VOICE_TABLES_H
#define MORVELANT_DEVICES_SPU_VOICE_TABLES_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

extern const int16_t spu_gauss_table[512];
extern const int16_t spu_adpcm_filter_pos[5];
extern const int16_t spu_adpcm_filter_neg[5];

#ifdef __cplusplus
}
#endif
#endif
