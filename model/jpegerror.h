// libjpeg's error handling for the decoder and the encoder.
//
// libjpeg's default error handler ends the process; ours jumps back to the
// call (which set Jump with setjmp) with the library's message.
#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace qv {

struct TJpegError {
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

inline void JpegErrorExit(j_common_ptr info) {
  auto* err = reinterpret_cast<TJpegError*>(info->err);
  (*info->err->format_message)(info, err->Message);
  std::longjmp(err->Jump, 1);
}

inline void JpegSilent(j_common_ptr, int) {}

}  // namespace qv
