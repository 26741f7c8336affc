// Hand-built DIBs for the picture tests.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace qv::testing_pictures {

// The largest difference of the red, green and blue bytes of two 0xRRGGBB
// colours (lossy coding moves each a little).
inline int ChannelDistance(std::uint32_t a, std::uint32_t b) {
  int worst = 0;
  for (int shift = 0; shift <= 16; shift += 8)
    worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                     static_cast<int>((b >> shift) & 0xFF)));
  return worst;
}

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

// A width x height 24-bit DIB of one colour (0xRRGGBB).
inline std::string SolidDib(int width, int height, std::uint32_t rgb) {
  const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
  std::string bits(stride * height, '\0');
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t at = stride * y + std::size_t{3} * x;
      bits[at] = static_cast<char>(rgb & 0xFF);
      bits[at + 1] = static_cast<char>((rgb >> 8) & 0xFF);
      bits[at + 2] = static_cast<char>(rgb >> 16);
    }
  return MakeDib(width, height, 24, 0, "", bits);
}

// An enhanced metafile: a header-like first record, one STRETCHDIBITS with
// the bitmap info (its first `infoSize` bytes) and the bits behind its fixed
// part, and the end record.
inline std::string EnhancedMetafile(const std::string& dib, std::size_t infoSize) {
  std::string first;
  Put32(first, 1);
  Put32(first, 16);
  Put32(first, 0);
  Put32(first, 0);
  std::string record(80, '\0');
  auto set32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) record[at + i] = static_cast<char>(v >> (8 * i));
  };
  set32(0, 81);
  set32(4, static_cast<std::uint32_t>(80 + dib.size()));
  set32(48, 80);
  set32(52, static_cast<std::uint32_t>(infoSize));
  set32(56, static_cast<std::uint32_t>(80 + infoSize));
  set32(60, static_cast<std::uint32_t>(dib.size() - infoSize));
  std::string eof;
  Put32(eof, 14);
  Put32(eof, 20);
  eof += std::string(12, '\0');
  return first + record + dib + eof;
}

}  // namespace qv::testing_pictures
