#include "platform/collation.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/textutil.h"

namespace qv {
namespace {

struct Tables {
  std::array<unsigned short, 256> weight{};
  std::array<unsigned char, 256> rank{};  // weight order in one byte, from 1
  std::array<unsigned char, 256> lower{};
  std::array<unsigned char, 256> upper{};
};

// Base letter of a Windows-1252 letter, or 0 when the byte is no letter.
// Letters past 'z' (thorn, micro sign) return '{' so they sort after z.
constexpr unsigned char BaseLetter(unsigned c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c);
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c - 'A' + 'a');
  switch (c) {
    case 0x83:
      return 'f';  // f hook
    case 0x8A:
    case 0x9A:
      return 's';  // S caron
    case 0x8C:
    case 0x9C:
      return 'o';  // OE
    case 0x8E:
    case 0x9E:
      return 'z';  // Z caron
    case 0x9F:
    case 0xFF:
      return 'y';  // Y diaeresis
    case 0xAA:
      return 'a';  // feminine ordinal
    case 0xBA:
      return 'o';  // masculine ordinal
    case 0xDF:
      return 's';  // sharp s
    case 0xB5:
    case 0xDE:
    case 0xFE:
      return '{';  // micro, thorn
    case 0xD0:
    case 0xF0:
      return 'd';  // eth
    default:
      break;
  }
  if ((c >= 0xC0 && c <= 0xFD) && c != 0xD7 && c != 0xF7) {
    constexpr char kBase[] =
        // C0..DF
        "aaaaaaaceeeeiiii"
        "dnooooo*ouuuuyts"
        // E0..FF
        "aaaaaaaceeeeiiii"
        "dnooooo*ouuuuyty";
    char b = kBase[c - 0xC0];
    return b == '*' ? 0 : static_cast<unsigned char>(b);
  }
  return 0;
}

constexpr Tables MakeTables() {
  Tables t;
  for (unsigned c = 0; c < 256; ++c) {
    t.lower[c] = t.upper[c] = static_cast<unsigned char>(c);
  }
  for (unsigned c = 'A'; c <= 'Z'; ++c) {
    t.lower[c] = static_cast<unsigned char>(c + 32);
    t.upper[c + 32] = static_cast<unsigned char>(c);
  }
  const unsigned pairs[][2] = {{0x8A, 0x9A}, {0x8C, 0x9C}, {0x8E, 0x9E}, {0x9F, 0xFF}};
  for (auto& p : pairs) {
    t.lower[p[0]] = static_cast<unsigned char>(p[1]);
    t.upper[p[1]] = static_cast<unsigned char>(p[0]);
  }
  for (unsigned c = 0xC0; c <= 0xDE; ++c) {
    if (c == 0xD7) continue;
    t.lower[c] = static_cast<unsigned char>(c + 32);
    t.upper[c + 32] = static_cast<unsigned char>(c);
  }
  for (unsigned c = 0; c < 256; ++c) {
    unsigned short w;
    if (c < 0x20) {
      w = static_cast<unsigned short>(1 + c);
    } else if (c >= '0' && c <= '9') {
      w = static_cast<unsigned short>(1000 + (c - '0') * 4);
    } else if (c == 0xB9 || c == 0xB2 || c == 0xB3) {  // superscript 1, 2, 3
      unsigned d = c == 0xB9 ? 1 : c - 0xB0;
      w = static_cast<unsigned short>(1000 + d * 4 + 1);
    } else if (unsigned char b = BaseLetter(c)) {
      w = static_cast<unsigned short>(2000 + (b - 'a') * 4);
    } else {
      w = static_cast<unsigned short>(100 + c);  // punctuation and symbols, byte order
    }
    t.weight[c] = w;
  }
  // Rank: 1 + the number of smaller distinct weights (fewer than 255 exist).
  constexpr unsigned kWeights = 2200;  // above every weight
  std::array<unsigned char, kWeights> rankOf{};
  for (unsigned c = 0; c < 256; ++c) rankOf[t.weight[c]] = 1;
  unsigned next = 0;
  for (unsigned w = 0; w < kWeights; ++w)
    if (rankOf[w]) rankOf[w] = static_cast<unsigned char>(++next);
  for (unsigned c = 0; c < 256; ++c) t.rank[c] = rankOf[t.weight[c]];
  return t;
}

// Built by the compiler: no start-up work and no guard on each use.
constexpr Tables kTables = MakeTables();

constexpr const Tables& T() { return kTables; }

int Sign(int v) { return (v > 0) - (v < 0); }

// Length of the common prefix of a and b (bytes), eight bytes at a time.
size_t SameBytes(const char* a, const char* b, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) {
      const int bit = std::endian::native == std::endian::little ? std::countr_zero(x ^ y)
                                                                 : std::countl_zero(x ^ y);
      return i + static_cast<size_t>(bit / 8);
    }
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// Primary level, then the case-folded bytes.  Equal bytes have equal
// weights and fold alike: both levels start at the first byte that differs.
int CompareFolded(std::string_view a, std::string_view b) {
  const Tables& t = T();
  size_t n = a.size() < b.size() ? a.size() : b.size();
  const size_t same = SameBytes(a.data(), b.data(), n);
  for (size_t i = same; i < n; ++i) {
    int d = t.weight[static_cast<unsigned char>(a[i])] - t.weight[static_cast<unsigned char>(b[i])];
    if (d) return Sign(d);
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (size_t i = same; i < n; ++i) {
    int d = t.lower[static_cast<unsigned char>(a[i])] - t.lower[static_cast<unsigned char>(b[i])];
    if (d) return Sign(d);
  }
  return 0;
}

}  // namespace

unsigned short CollationWeight(unsigned char c) { return T().weight[c]; }

std::uint64_t AnsiSortPrefix(std::string_view s) {
  const Tables& t = T();
  std::uint64_t key = 0;
  const size_t n = s.size() < 8 ? s.size() : 8;
  for (size_t i = 0; i < n; ++i)
    key |= std::uint64_t{t.rank[static_cast<unsigned char>(s[i])]} << (56 - 8 * i);
  return key;
}
namespace collation_detail {
constinit const std::array<unsigned char, 256> kLower = kTables.lower;
constinit const std::array<unsigned char, 256> kUpper = kTables.upper;
}  // namespace collation_detail

std::string AnsiLowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(AnsiLowerChar(static_cast<unsigned char>(c)));
  return r;
}

std::string AnsiUpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(AnsiUpperChar(static_cast<unsigned char>(c)));
  return r;
}

std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (IsAsciiLower(c)) c = static_cast<char>(c - 32);
  return r;
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (IsAsciiUpper(c)) c = static_cast<char>(c + 32);
  return r;
}

int AnsiCompareText(std::string_view a, std::string_view b) { return CompareFolded(a, b); }

int AnsiCompareStr(std::string_view a, std::string_view b) {
  if (int r = CompareFolded(a, b)) return r;
  // Equal but for letter case: lower case first at the first difference.
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x == y) continue;
    bool xLower = AnsiLowerChar(x) == x;
    bool yLower = AnsiLowerChar(y) == y;
    if (xLower != yLower) return xLower ? -1 : 1;
    return x < y ? -1 : 1;
  }
  return 0;
}

int CompareText(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int CompareStr(std::string_view a, std::string_view b) {
  int r = a.compare(b);
  return Sign(r);
}

}  // namespace qv
