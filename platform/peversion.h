// The file version of a Windows program, read from its version resource.
//
// The help compiler the About box reports on is a Windows executable that the
// user picked, so every offset and size in it is checked before it is used:
// a truncated, damaged or hostile file gives an empty text, never a read
// outside the file.  Both image formats are read (PE32 and PE32+); the
// version comes from the first RT_VERSION (16) resource, whose fixed file
// information must carry the signature 0xFEEF04BD.
//
// Any thread; no state.
#pragma once

#include <string>
#include <string_view>

namespace qv {

// "major.minor.release.build" of the fixed file information of `image` (the
// whole file's bytes), each number a 16-bit half of the file version; empty
// when the image has no version resource or is not a readable PE file.
std::string FileVersionOfImage(std::string_view image);

// FileVersionOfImage of the file's contents; empty when it cannot be read.
std::string GetFileVersionText(const std::string& fileName);

}  // namespace qv
