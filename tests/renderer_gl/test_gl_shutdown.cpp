// Shutdown deletes every GL object the renderer made, and none when its context cannot
// be made current: libepoxy's entry points are wrapped so that every name made and
// deleted is counted.
#include <epoxy/gl.h>

#include <map>
#include <set>

#include "gl_fixture.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/present/gl_present.h"

namespace gl_test {
namespace {

// Calls are counted by replacing libepoxy's function pointers with wrappers that note names in
// live and pass the call on. The first six kinds share one signature for making and one for
// deleting, so their values also index real_gen and real_del; programs and shaders have wrappers
// of their own. A test makes a presenter, calls wrap_all, lets the renderer work and shut down,
// reads the counts and calls unwrap_all before anything that may end it early. The sets and the
// call counter are global and carry over between tests unless reset.
enum Kind { TEXTURE, BUFFER, FRAMEBUFFER, RENDERBUFFER, VERTEX_ARRAY, QUERY, PROGRAM, SHADER, KINDS };
// One set for each kind, because GL names are unique within a kind only: texture 1 and buffer 1
// can both be live.
std::set<GLuint> live[KINDS];
// Counts calls, not names, so even a delete of zero names would show.
int delete_calls = 0;

using Gen = void(EPOXY_CALLSPEC*)(GLsizei, GLuint*);
using Del = void(EPOXY_CALLSPEC*)(GLsizei, const GLuint*);
Gen real_gen[6];
Del real_del[6];

// A GL entry point has no room for user data, so the kind is a template argument. The real call
// comes first because it fills in the names.
template <int K>
void EPOXY_CALLSPEC gen(GLsizei n, GLuint* names) {
    real_gen[K](n, names);
    for (GLsizei i = 0; i < n; ++i) live[K].insert(names[i]);
}
// Erasing a name that is not in the set does nothing, so objects made before wrap_all can be
// deleted without upsetting the count.
template <int K>
void EPOXY_CALLSPEC del(GLsizei n, const GLuint* names) {
    ++delete_calls;
    for (GLsizei i = 0; i < n; ++i) live[K].erase(names[i]);
    real_del[K](n, names);
}

GLuint(EPOXY_CALLSPEC* real_create_program)(void);
GLuint(EPOXY_CALLSPEC* real_create_shader)(GLenum);
void(EPOXY_CALLSPEC* real_delete_program)(GLuint);
void(EPOXY_CALLSPEC* real_delete_shader)(GLuint);
GLuint EPOXY_CALLSPEC create_program() {
    const GLuint n = real_create_program();
    live[PROGRAM].insert(n);
    return n;
}
GLuint EPOXY_CALLSPEC create_shader(GLenum type) {
    const GLuint n = real_create_shader(type);
    live[SHADER].insert(n);
    return n;
}
void EPOXY_CALLSPEC delete_program(GLuint n) {
    ++delete_calls;
    live[PROGRAM].erase(n);
    real_delete_program(n);
}
// GL keeps a shader that is still attached to a program until it is detached; here it counts as
// deleted from the call on.
void EPOXY_CALLSPEC delete_shader(GLuint n) {
    ++delete_calls;
    live[SHADER].erase(n);
    real_delete_shader(n);
}

// Must not run twice without unwrap_all between: real_gen would then hold the wrapper, which would
// call itself without end.
template <int K>
void wrap(Gen* gen_slot, Del* del_slot) {
    // One call through each slot first: libepoxy resolves it on first use and would
    // overwrite the wrapper then.
    (*gen_slot)(0, nullptr);
    (*del_slot)(0, nullptr);
    real_gen[K] = *gen_slot;
    real_del[K] = *del_slot;
    *gen_slot = gen<K>;
    *del_slot = del<K>;
}

void wrap_all() {
    wrap<TEXTURE>(&epoxy_glGenTextures, &epoxy_glDeleteTextures);
    wrap<BUFFER>(&epoxy_glGenBuffers, &epoxy_glDeleteBuffers);
    wrap<FRAMEBUFFER>(&epoxy_glGenFramebuffers, &epoxy_glDeleteFramebuffers);
    wrap<RENDERBUFFER>(&epoxy_glGenRenderbuffers, &epoxy_glDeleteRenderbuffers);
    wrap<VERTEX_ARRAY>(&epoxy_glGenVertexArrays, &epoxy_glDeleteVertexArrays);
    wrap<QUERY>(&epoxy_glGenQueries, &epoxy_glDeleteQueries);
    // These calls resolve the four pointers as in wrap; creating takes no count of zero, so a
    // throwaway object is made and deleted.
    glDeleteProgram(glCreateProgram());
    glDeleteShader(glCreateShader(GL_VERTEX_SHADER));
    real_create_program = epoxy_glCreateProgram, real_create_shader = epoxy_glCreateShader;
    real_delete_program = epoxy_glDeleteProgram, real_delete_shader = epoxy_glDeleteShader;
    epoxy_glCreateProgram = create_program, epoxy_glCreateShader = create_shader;
    epoxy_glDeleteProgram = delete_program, epoxy_glDeleteShader = delete_shader;
}

void unwrap_all() {
    // Both lists must keep the order of Kind, since the index k picks the saved pointer.
    Gen* gens[6] = {&epoxy_glGenTextures, &epoxy_glGenBuffers, &epoxy_glGenFramebuffers,
                    &epoxy_glGenRenderbuffers, &epoxy_glGenVertexArrays, &epoxy_glGenQueries};
    Del* dels[6] = {&epoxy_glDeleteTextures, &epoxy_glDeleteBuffers, &epoxy_glDeleteFramebuffers,
                    &epoxy_glDeleteRenderbuffers, &epoxy_glDeleteVertexArrays, &epoxy_glDeleteQueries};
    for (int k = 0; k < 6; ++k) *gens[k] = real_gen[k], *dels[k] = real_del[k];
    epoxy_glCreateProgram = real_create_program, epoxy_glCreateShader = real_create_shader;
    epoxy_glDeleteProgram = real_delete_program, epoxy_glDeleteShader = real_delete_shader;
}

size_t live_count() {
    size_t n = 0;
    for (const auto& names : live) n += names.size();
    return n;
}

TEST(GlShutdown, EveryGlObjectTheRendererMadeIsDeleted) {
    ASSERT_TRUE(presenter_on(64, 64, 2));  // resolves the entry points on a context
    wrap_all();
    // The result is only kept here and asserted after unwrap_all: a failed ASSERT returns at once
    // and would leave the wrappers in place.
    const bool made = presenter_on(96, 64, 2);
    const size_t while_running = live_count();
    gl_renderer_shutdown();
    const size_t after = live_count();
    unwrap_all();
    ASSERT_TRUE(made);
    // Without this the test would also pass if the wrappers had seen nothing, as zero names would
    // be left then too.
    EXPECT_GT(while_running, 10u);
    EXPECT_EQ(after, 0u) << "textures " << live[TEXTURE].size() << ", buffers " << live[BUFFER].size()
                         << ", framebuffers " << live[FRAMEBUFFER].size() << ", renderbuffers "
                         << live[RENDERBUFFER].size() << ", vertex arrays " << live[VERTEX_ARRAY].size()
                         << ", queries " << live[QUERY].size() << ", programs " << live[PROGRAM].size()
                         << ", shaders " << live[SHADER].size();
    for (auto& names : live) names.clear();
}

// The names belong to a context that is not current: a delete would reach another
// context's objects of the same names. The renderer forgets them and starts afresh.
TEST(GlShutdown, WithoutItsContextTheNamesAreForgottenWithoutAGlCall) {
    ASSERT_TRUE(presenter_on(64, 64, 2));
    wrap_all();
    // The counter still holds the deletes of an earlier test.
    delete_calls = 0;
    gl_present_inject_fault(GL_FAULT_MAKE_CURRENT);
    gl_renderer_shutdown();
    // Read before unwrap_all and before the new presenter below, so it covers the shutdown alone.
    const int during = delete_calls;
    unwrap_all();
    EXPECT_EQ(during, 0);
    EXPECT_FALSE(gl_renderer_has_context());
    EXPECT_FALSE(gl_pipeline_ready());
    for (auto& names : live) names.clear();
    EXPECT_TRUE(presenter_on(64, 64, 1)) << "a new context after it";
}

}  // namespace
}  // namespace gl_test
