#pragma once
/* PNG decoding through libpng, in C: libpng reports errors by longjmp, and a C frame has no
   destructors for a longjmp to skip. */
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Decodes a PNG held in memory into 8-bit RGB without alpha, one 32-bit pixel 0xffRRGGBB per
   pixel, rows top-down without padding. On success returns 0 and *pixels (free() it), *width and
   *height. On failure returns -1 with the reason in `why` and nothing allocated. Pictures wider
   or higher than maxSide, or with more than maxPixels pixels, are refused after the header, before
   any pixel memory is taken. */
int zelDecodePngRgb32(const uint8_t* data, size_t size, uint32_t maxSide, uint64_t maxPixels,
                      uint32_t** pixels, uint32_t* width, uint32_t* height, char* why,
                      size_t whyCapacity);

#ifdef __cplusplus
}
#endif
