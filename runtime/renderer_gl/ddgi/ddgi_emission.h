// The colour a level face emits (linear red, green, blue).
#ifndef MORVELANT_DDGI_EMISSION_H
#define MORVELANT_DDGI_EMISSION_H
#include "renderer_gl/ddgi/ddgi_face.h"

extern "C" void ddgi_face_emission(const ddgi_face* face, float out[3]);
#endif
