// The JPEG encoder (see picture.h for the contract).
#include "templates/jpegencoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include "model/jpegerror.h"

namespace qv {

namespace {

// One row of RGBA as RGB on white.
void FlattenRow(const std::uint8_t* rgba, int width, std::uint8_t* rgb) {
  for (int x = 0; x < width; ++x, rgba += 4, rgb += 3) {
    const unsigned a = rgba[3];
    // Adding 127 before the division rounds to nearest. Black at alpha 128 gives (0 + 32385 + 127)
    // / 255, which is 127; alpha 0 gives pure white.
    for (int c = 0; c < 3; ++c)
      rgb[c] = a == 255 ? rgba[c]
                        : static_cast<std::uint8_t>((rgba[c] * a + 255 * (255 - a) + 127) / 255);
  }
}

}  // namespace

bool EncodeJpeg(const TRgbaImage& image, std::string& out, std::string& error) {
  // The exact size check keeps every row pointer computed below inside the pixel data: a 2 by 3
  // image must hold 24 bytes.
  if (image.Width < 1 || image.Height < 1 ||
      image.Pixels.size() != static_cast<std::size_t>(image.Width) * image.Height * 4) {
    error = "empty picture";
    return false;
  }
  // Allocated ahead of setjmp, so a jump back skips no destructor and the row is still freed on
  // either return.
  std::vector<std::uint8_t> row(static_cast<std::size_t>(image.Width) * 3);
  jpeg_compress_struct info{};
  TJpegError err{};
  info.err = jpeg_std_error(&err.Manager);
  // The library's default error_exit ends the process; this replacement must be in place before
  // jpeg_create_compress, which can already fail.
  err.Manager.error_exit = JpegErrorExit;
  err.Manager.emit_message = JpegSilent;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Nothing with a destructor lives between setjmp and the calls that may
  // jump back to it.
  if (setjmp(err.Jump)) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    error = std::string("JPEG encoder: ") + err.Message;
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(image.Width);
  info.image_height = static_cast<JDIMENSION>(image.Height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so the colour space is set before this call and the
  // quality after it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 75, TRUE);
  jpeg_start_compress(&info, TRUE);
  const std::size_t stride = static_cast<std::size_t>(image.Width) * 4;
  // jpeg_write_scanlines advances next_scanline, so the loop needs no counter of its own.
  while (info.next_scanline < info.image_height) {
    FlattenRow(image.Pixels.data() + stride * info.next_scanline, image.Width, row.data());
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  // Finishing flushes the last data and settles buffer and size, so the copy into the output has
  // to come after it.
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  out.assign(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return true;
}

}  // namespace qv
