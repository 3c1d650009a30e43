// The host frame's question: the HD picture to show in place of the game's, movie frame
// first, else the intro picture.
#pragma once
#include "host/frame/host_frame.h"

extern "C" bool vantorque_hd_picture(host_hd_picture* out);
