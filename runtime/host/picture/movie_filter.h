/* The movie picture filter: the block grid of decoded movie pictures found and
 * deblocked, an edge-keeping smoothing and a chroma blur, on 0xAARRGGBB pixels in place
 * (alpha never changes), with the pass the present path runs and its cache. */
#ifndef MORVELANT_HOST_MOVIE_FILTER_H
#define MORVELANT_HOST_MOVIE_FILTER_H
#include <cstdint>
#include <vector>

/* The phase 0..7 of an 8-pixel grid of edges between columns (columns) or rows, -1 when
 * none shows. */
int movie_filter_detect_grid(const uint32_t* pixels, int w, int h, bool columns);
/* Filters every block edge of that phase. */
void movie_filter_deblock(uint32_t* pixels, int w, int h, bool columns, int phase);
/* 5 x 5 bilateral smoothing; scratch grows to 2 x w x h values. */
void movie_filter_bilateral(uint32_t* pixels, int w, int h, std::vector<uint32_t>* scratch);
/* Blurs the colour difference planes, luma kept; work is the caller's buffer. */
void host_chroma_smooth(uint32_t* pixels, int w, int h, std::vector<int32_t>* work);
/* The pass over one frame; 0 and nothing done without pixels or with the game layer's
 * movie filter off, else 1. An unchanged frame gets the cached output. */
int host_movie_filter(uint32_t* pixels, int width, int height);
/* Forgets the cached output (its buffers stay for the next frame). */
void host_movie_filter_reset();

#endif
