/* State shared by the renderer forwarders: the current table and what the
 * texture-replacement notices remember between calls. */
#ifndef MORVELANT_GPU_RENDERER_INTERNAL_H
#define MORVELANT_GPU_RENDERER_INTERNAL_H
#include <stdint.h>
#include "gpu/renderer/renderer_ops.h"

struct RendererNoticeState {
    int offset_x = 0, offset_y = 0;
    uint32_t texture_window = 0;
    int semi = 0;
    int perspective = 0;
};

extern RendererNoticeState renderer_notice;

const RendererOps* renderer_ops(void);

#endif
