/* The presenter's state, for renderer_gl and its tests. */
#ifndef MORVELANT_RENDERER_GL_PRESENT_INTERNAL_H
#define MORVELANT_RENDERER_GL_PRESENT_INTERNAL_H
#include <epoxy/gl.h>

#include "platform/sdl/sdl_gl.h"
#include "renderer_gl/present/gl_present.h"

struct GlPresenter {
    platform_sdl_window* window = nullptr;
    platform_sdl_gl_context* context = nullptr;
    bool fell_back = false;
    GLuint present_tex = 0, vao = 0;
    int upload_w = 0, upload_h = 0;
    uint64_t respecified = 0;  // present-texture re-specifications (a new picture size)
    GLuint present = 0, mitchell = 0, aa = 0, blend = 0, copy = 0;
    int max_samples = 0;
    float max_line_width = 1.0f;
    int last_kind = -1;
    int last[4] = {0, 0, 0, 0};
    bool last_ui = false;
    int forced = 0;
    int hidden_rows = 0;
    int aspect_n = 4, aspect_d = 3;
};

extern GlPresenter gl_presenter;

/* Draws a rectangle of `texture` (native size tex_w x tex_h) into the box, through the
 * anti-aliasing target when one is used. */
void gl_present_compose(GLuint texture, int tex_w, int tex_h, int x, int y, int w, int h, int linear, GlBox box,
                        int wide);
/* A full-screen triangle of `texture` through `program` ("u_tex", "u_uv_rect"); `vao` 0
 * is the game context's own vertex array. */
void gl_present_draw_texture(GLuint program, GLuint texture, const float* uv, GLuint vao = 0);
/* A present fragment program with present_sample inserted after its #version line. */
GLuint gl_present_link_sampling(GLuint vertex, const char* fragment);
void gl_aa_free_all(void);
extern "C" int gl_present_take_fault(int fault);
extern "C" uint32_t gl_host_menu_poll(void);
extern "C" uint64_t gl_host_frame_number(void);

#endif
