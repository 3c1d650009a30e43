// A recording form of the render thread's wish, still neutral in the game layer.
#include "apply_fakes.h"

#include "game/neighbours/neighbours.h"

ApplyRecord apply_record;

extern "C" void render_thread_set_wanted(int wanted) { apply_record.render_thread_wanted = wanted; }
