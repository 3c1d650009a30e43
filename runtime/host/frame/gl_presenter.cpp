#include "host/frame/gl_presenter.h"

#include "host/frame/front_end_state.h"

namespace {

host_gl_presenter table{};

}  // namespace

void host_set_gl_presenter(const host_gl_presenter* t) { table = t ? *t : host_gl_presenter{}; }
const host_gl_presenter& host_gl() { return table; }
bool host_gl_active() { return host_front().gl_context; }
