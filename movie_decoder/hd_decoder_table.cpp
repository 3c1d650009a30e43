// The plug-in's table and its one export.
#include "movie_decoder/movie_decoder_internal.h"

namespace {

const hd_decoder_api api = {
    HD_DECODER_API_VERSION, 0,
    vantorque::movie_decoder::open_decoder,
    vantorque::movie_decoder::read_frame,
    vantorque::movie_decoder::close_decoder,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const hd_decoder_api* vantorque_hd_decoder(void) { return &api; }
