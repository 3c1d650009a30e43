/* The renderer's render-thread mode: the OpenGL back end on a thread of its own, fed
 * through the command ring by the render-thread proxy table, with two VRAM copies kept
 * in step page by page at every hand-over of the context. Everything here runs on the
 * main (producer) thread but the context callback and the executor. */
#ifndef MORVELANT_RENDERER_GL_RENDER_THREAD_H
#define MORVELANT_RENDERER_GL_RENDER_THREAD_H
#include <stdint.h>

#include "gpu/renderer/renderer_ops.h"
#include "renderer_gl/queue/render_queue.h"
#ifdef __cplusplus
extern "C" {
#endif

/* The proxy table ("opengl"), current while the render thread runs. */
extern const RendererOps gl_thread_ops;

/* 0 or less: 2 frames in flight. 1 when started. */
int render_thread_start(int frames_in_flight);
void render_thread_stop(void);
/* Once per vblank while the OpenGL renderer is in use. */
void render_thread_frame_boundary(void);
/* The front end's setting; until it is given, PSX_RENDER_THREAD decides. */
void render_thread_set_enabled(int on);
int render_thread_active(void);
/* Everything queued executed and the context on the caller, until the next frame
 * boundary. Nothing on a thread other than the one that started the render thread. */
void render_thread_sync(const char* reason);
/* Other subsystems' sync (debug commands, texture packs, menus); null: "framework". */
void render_thread_sync_framework(const char* reason);
void render_thread_merge_vram(uint16_t* destination, const uint16_t* source);
int render_thread_gl_context_cb(void* user, int acquire);

/* Queues one command (1), or 0 when the caller must call the direct back end. */
int render_thread_push(uint16_t opcode, uint16_t flags, const void* payload, uint32_t length);
int render_thread_push_words(uint16_t opcode, const uint32_t* words, uint32_t count);
uint16_t render_thread_draw_flags(void);
void render_thread_execute(void* user, const RenderCommand* record, const void* payload);

/* Who is calling, for a proxy, a queued setter or a synchronising function: queue it,
 * call the direct back end, or refuse a thread that is neither the producer nor the
 * render thread while the render thread runs (counted, warned once). */
enum { RTH_DIRECT = 0, RTH_QUEUE = 1, RTH_REFUSE = 2 };
int render_thread_caller(void);
uint64_t render_thread_refusal_count(void);
/* render_thread_sync with a verdict: 0 when the caller is refused and must not go on. */
int render_thread_sync_checked(const char* reason);
/* The last sync's reason and the syncs made through render_thread_sync. */
const char* render_thread_last_sync(void);
uint64_t render_thread_sync_count(void);

/* Host-UI bits, guest cycle and counter reading of the present the render thread is
 * executing, and the host frame it belongs to. */
uint32_t render_thread_host_ui_bits(void);
uint64_t render_thread_frame_number(void);
/* The guest cycle of what is being presented: the queued one on the render thread,
 * the scheduler's now elsewhere. */
uint64_t render_thread_guest_cycle(void);

#ifdef __cplusplus
}
#endif
#endif
