/*
 * Decodes a PNG from memory by driving libpng with callbacks that share one struct reader.
 * readBytes feeds it from the buffer, onWarning remembers the latest warning, and onError writes
 * the reason and jumps back to the setjmp in zelDecodePngRgb32. That jump is the one cleanup path
 * once setup is done, so code below the setjmp reports trouble through png_error instead of
 * returning.
 */
#include "platform/gfx/pngread.h"

#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Ancillary chunks (text, profiles) never need more than this. */
#define ZEL_PNG_CHUNK_MAX (1u << 20)

struct reader {
  const uint8_t* data;
  size_t size;
  size_t pos;
  char* why;
  size_t whyCapacity;
  char warning[120]; /* the last warning: it tells what a generic error was about */
};

static void setWhy(struct reader* r, const char* text) {
  if (r->whyCapacity == 0) return;
  snprintf(r->why, r->whyCapacity, "%s", text);
}

/* libpng requires that an error handler does not return, hence the longjmp. With a remembered
   warning the reason reads "error (warning)". */
static void onError(png_structp png, png_const_charp message) {
  struct reader* r = (struct reader*)png_get_error_ptr(png);
  if (r->whyCapacity) {
    if (r->warning[0])
      snprintf(r->why, r->whyCapacity, "%s (%s)", message ? message : "PNG error", r->warning);
    else
      setWhy(r, message ? message : "PNG error");
  }
  png_longjmp(png, 1);
}

static void onWarning(png_structp png, png_const_charp message) {
  struct reader* r = (struct reader*)png_get_error_ptr(png);
  snprintf(r->warning, sizeof r->warning, "%s", message ? message : "");
}

static void readBytes(png_structp png, png_bytep out, png_size_t length) {
  struct reader* r = (struct reader*)png_get_io_ptr(png);
  /* Written as a subtraction because pos never exceeds size, whereas pos + length could wrap
     around. */
  if (length > r->size - r->pos) png_error(png, "png_read_fn reached end of memory buffer");
  memcpy(out, r->data + r->pos, length);
  r->pos += length;
}

int zelDecodePngRgb32(const uint8_t* data, size_t size, uint32_t maxSide, uint64_t maxPixels,
                      uint32_t** pixels, uint32_t* width, uint32_t* height, char* why,
                      size_t whyCapacity) {
  struct reader r = {data, size, 0, why, whyCapacity, {0}};
  /* Set after setjmp and read after a longjmp: volatile, so their values survive it. */
  uint32_t* volatile out = NULL;
  png_bytep* volatile rows = NULL;
  png_structp png;
  png_infop info = NULL;
  png_uint_32 w, h, y;
  int depth, colour, interlace;

  *pixels = NULL;
  *width = *height = 0;
  if (whyCapacity) why[0] = 0;
  if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) {
    setWhy(&r, "not a PNG file");
    return -1;
  }
  png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, onError, onWarning);
  if (!png) {
    setWhy(&r, "out of memory");
    return -1;
  }
  info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, NULL, NULL);
    setWhy(&r, "out of memory");
    return -1;
  }
  /* Reached again with a nonzero value when onError jumps. Either pointer may still be NULL then,
     which free() accepts. */
  if (setjmp(png_jmpbuf(png))) {
    free(rows);
    free(out);
    png_destroy_read_struct(&png, &info, NULL);
    return -1;
  }
  png_set_user_limits(png, maxSide, maxSide);
  png_set_chunk_malloc_max(png, ZEL_PNG_CHUNK_MAX);
  png_set_read_fn(png, &r, readBytes);
  png_read_info(png, info);
  png_get_IHDR(png, info, &w, &h, &depth, &colour, &interlace, NULL, NULL);
  /* Two sides within maxSide can still multiply to more than maxPixels; the product is taken in 64
     bits so that it cannot overflow. */
  if ((uint64_t)w * h > maxPixels) png_error(png, "picture has too many pixels");

  if (depth == 16) png_set_strip_16(png);
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  /* A palette's tRNS chunk comes out of the expansion as an alpha channel: dropped as well. */
  if ((colour & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS))
    png_set_strip_alpha(png);
  /* Adds a fourth byte to each three-byte RGB pixel, so a row is exactly w * 4 bytes, as the row
     layout check below expects. */
  png_set_filler(png, 0xff, PNG_FILLER_AFTER);
  png_set_bgr(png); /* B, G, R, 0xff in memory: 0xffRRGGBB as a little-endian word */
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != (size_t)w * 4) png_error(png, "unexpected PNG row layout");

  out = (uint32_t*)malloc((size_t)w * h * 4);
  rows = (png_bytep*)malloc((size_t)h * sizeof(png_bytep));
  /* If just one of the two allocations succeeded, the jump frees it. */
  if (!out || !rows) png_error(png, "out of memory");
  for (y = 0; y < h; ++y) rows[y] = (png_bytep)(out + (size_t)y * w);
  png_read_image(png, rows);

  /* Only the row pointers are freed; the pixel block passes to the caller. */
  free(rows);
  png_destroy_read_struct(&png, &info, NULL);
  *pixels = out;
  *width = w;
  *height = h;
  return 0;
}
