/* The per-frame pad poll: a forced word, the self-check's generated input or the host
 * devices through the pad pipeline, and the tests behind the input-suppression window. */
#ifndef MORVELANT_INPUT_HOST_PAD_POLL_H
#define MORVELANT_INPUT_HOST_PAD_POLL_H
#include <stdint.h>
#include "devices/input/host_pad_pipeline.h"

/* -1 every host frame; 0..0xFFFF puts that word on the first port. */
void host_poll_pads(int32_t forced);
void host_pad_force_buttons(uint16_t buttons);
bool host_input_any_active(void);
void host_pad_sample_local(HostPadFrame* frame);
/* The callback table the poll hands the pipeline. */
HostPadOps host_pad_source_ops(void);
/* The suppression-window test; clears the deadlines the first time it finds it over. */
bool host_input_suppress_active(void);

#endif
