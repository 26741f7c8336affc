// Hand-built DIBs for the picture tests.
#pragma once

#include <cstdint>
#include <string>

namespace qv::testing_templates {

inline void Put16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, std::uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// A packed DIB with a 40-byte header; `extra` (palette or masks) and `bits`
// follow it as given.
inline std::string MakeDib(int width, int height, int bits, std::uint32_t compression,
                           const std::string& extra, const std::string& pixels,
                           std::uint32_t used = 0) {
  std::string s;
  Put32(s, 40);
  Put32(s, static_cast<std::uint32_t>(width));
  Put32(s, static_cast<std::uint32_t>(height));
  Put16(s, 1);
  Put16(s, static_cast<unsigned>(bits));
  Put32(s, compression);
  Put32(s, static_cast<std::uint32_t>(pixels.size()));
  Put32(s, 0);
  Put32(s, 0);
  Put32(s, used);
  Put32(s, 0);
  return s + extra + pixels;
}

}  // namespace qv::testing_templates
