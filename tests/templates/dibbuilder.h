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

// A metafile record: size in words, function, 16-bit parameters, then
// `tail` (a DIB).  `rop` leads the parameters when not 0.
inline std::string MetaRecord(unsigned function, std::initializer_list<int> params,
                              const std::string& tail = "", std::uint32_t rop = 0) {
  std::string body;
  if (rop != 0) Put32(body, rop);
  for (int p : params) Put16(body, static_cast<unsigned>(p) & 0xFFFF);
  body += tail;
  if (body.size() % 2) body += '\0';
  std::string s;
  Put32(s, static_cast<std::uint32_t>((6 + body.size()) / 2));
  Put16(s, function);
  return s + body;
}

// The 18-byte standard metafile header, the records and the end record.
inline std::string Metafile(const std::string& records) {
  std::string s;
  Put16(s, 1);
  Put16(s, 9);
  Put16(s, 0x300);
  Put32(s, static_cast<std::uint32_t>((18 + records.size() + 6) / 2));
  Put16(s, 0);
  Put32(s, 0);
  Put16(s, 0);
  return s + records + MetaRecord(0, {});
}

}  // namespace qv::testing_templates
