// Apart from the writer: zlib's header declares a crc32 that clashes with the core's.
#include <zlib.h>

#include "core/image/png_write.h"

extern "C" uint32_t png_adler32(const uint8_t* data, size_t length) {
    uLong a = adler32(0L, Z_NULL, 0);
    while (length > 0) {
        const uInt run = length < 0x40000000u ? uInt(length) : 0x40000000u;
        a = adler32(a, data, run);
        data += run, length -= run;
    }
    return uint32_t(a);
}
