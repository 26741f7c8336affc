/*
 * Walks a PE image from its headers to the fixed version block and prints the file version as four
 * dotted numbers. PeImage::Version drives the walk: ReadHeaders must run first, because it fills
 * the section list and the resource RVA with which FileOffset turns RVAs into file offsets. The
 * resource tree is then followed from root_ down to the data entry, and FixedInfoVersion decodes
 * the block found there. Reads go through Reader, so a truncated structure ends the walk as an
 * empty optional, which Version turns into an empty string.
 */
#include "platform/peversion.h"

#include <cstdint>
#include <optional>

#include "platform/files.h"

namespace qv {

namespace {

constexpr std::uint32_t kFixedInfoSignature = 0xFEEF04BD;
constexpr std::uint32_t kVersionResourceType = 16;
constexpr std::uint32_t kSubdirectoryBit = 0x80000000u;
// A help compiler is well below this; a larger file is not read into memory.
constexpr std::int64_t kMaxImageSize = 256 * 1024 * 1024;

// Little-endian reads that fail instead of leaving the buffer.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : b_(bytes) {}
  std::size_t Size() const { return b_.size(); }
  std::optional<std::uint16_t> U16(std::uint64_t at) const {
    // Testing the position first keeps the subtraction from wrapping. In a 10-byte buffer, 8
    // leaves two bytes and succeeds, while 9 leaves one and fails.
    if (at > b_.size() || b_.size() - at < 2) return std::nullopt;
    return static_cast<std::uint16_t>(Byte(at) | (Byte(at + 1) << 8));
  }
  std::optional<std::uint32_t> U32(std::uint64_t at) const {
    if (at > b_.size() || b_.size() - at < 4) return std::nullopt;
    return static_cast<std::uint32_t>(Byte(at) | (Byte(at + 1) << 8) | (Byte(at + 2) << 16) |
                                      (static_cast<std::uint32_t>(Byte(at + 3)) << 24));
  }

 private:
  std::uint32_t Byte(std::uint64_t at) const { return static_cast<unsigned char>(b_[at]); }
  std::string_view b_;
};

struct Section {
  std::uint32_t VirtualAddress = 0;
  std::uint32_t VirtualSize = 0;
  std::uint32_t RawSize = 0;
  std::uint32_t RawOffset = 0;
};

class PeImage {
 public:
  // Keeps a view, not a copy, so the image bytes must outlive this object.
  explicit PeImage(std::string_view bytes) : r_(bytes) {}

  std::string Version() {
    if (!ReadHeaders()) return {};
    const std::optional<std::uint64_t> root = FileOffset(resourceRva_, 16);
    if (!root) return {};
    // Offsets inside the resource tree count from here, while the data entry at its end holds an
    // RVA; that is why FileOffset is needed a second time below.
    root_ = *root;
    // Type, then name, then language: the first entry of each lower level.
    std::optional<std::uint32_t> entry = FindEntry(0, kVersionResourceType);
    // The high bit marks an offset that leads to another directory. It must be set on the first
    // two levels and clear on the third, where the entry leads to data.
    if (!entry || (*entry & kSubdirectoryBit) == 0) return {};
    entry = FirstEntry(*entry & ~kSubdirectoryBit);
    if (!entry || (*entry & kSubdirectoryBit) == 0) return {};
    entry = FirstEntry(*entry & ~kSubdirectoryBit);
    if (!entry || (*entry & kSubdirectoryBit) != 0) return {};
    // The data entry: the data's RVA and size.
    const std::optional<std::uint32_t> dataRva = r_.U32(root_ + *entry);
    const std::optional<std::uint32_t> dataSize = r_.U32(root_ + *entry + 4);
    if (!dataRva || !dataSize) return {};
    const std::optional<std::uint64_t> data = FileOffset(*dataRva, *dataSize);
    if (!data) return {};
    return FixedInfoVersion(*data, *dataSize);
  }

 private:
  bool ReadHeaders() {
    // A failed read is an empty optional, which compares unequal to the expected value, so
    // truncation and a wrong signature take the same exit.
    if (r_.Size() < 64 || r_.U16(0) != 0x5A4D) return false;  // "MZ"
    const std::optional<std::uint32_t> pe = r_.U32(0x3C);
    if (!pe || r_.U32(*pe) != 0x00004550u) return false;  // "PE\0\0"
    const std::uint64_t coff = static_cast<std::uint64_t>(*pe) + 4;
    const std::optional<std::uint16_t> sections = r_.U16(coff + 2);
    const std::optional<std::uint16_t> optionalSize = r_.U16(coff + 16);
    if (!sections || !optionalSize) return false;
    const std::uint64_t opt = coff + 20;
    const std::optional<std::uint16_t> magic = r_.U16(opt);
    if (!magic) return false;
    std::uint64_t countAt = 0;
    std::uint64_t dirs = 0;
    // The wider fields of PE32+ move both positions by 16 bytes; the rest of the parsing is
    // shared.
    if (*magic == 0x10B) {  // PE32
      countAt = 92;
      dirs = 96;
    } else if (*magic == 0x20B) {  // PE32+
      countAt = 108;
      dirs = 112;
    } else {
      return false;
    }
    const std::optional<std::uint32_t> dirCount = r_.U32(opt + countAt);
    // The resource table is directory 2; it must lie inside the optional header.
    if (!dirCount || *dirCount < 3 || dirs + 3 * 8 > *optionalSize) return false;
    const std::optional<std::uint32_t> rva = r_.U32(opt + dirs + 2 * 8);
    const std::optional<std::uint32_t> size = r_.U32(opt + dirs + 2 * 8 + 4);
    if (!rva || !size || *rva == 0 || *size == 0) return false;
    resourceRva_ = *rva;
    // The section table follows the optional header at its declared size, not at a fixed distance.
    const std::uint64_t table = opt + *optionalSize;
    for (std::uint32_t i = 0; i < *sections; ++i) {
      const std::uint64_t at = table + static_cast<std::uint64_t>(i) * 40;
      Section s;
      const auto vs = r_.U32(at + 8), va = r_.U32(at + 12), rs = r_.U32(at + 16),
                 ro = r_.U32(at + 20);
      if (!vs || !va || !rs || !ro) return false;
      s.VirtualSize = *vs;
      s.VirtualAddress = *va;
      s.RawSize = *rs;
      s.RawOffset = *ro;
      sections_[sectionCount_++] = s;
      // Stopping here keeps sections_ within its bounds; further sections are ignored, and RVAs
      // inside them will not resolve.
      if (sectionCount_ == kMaxSections) break;
    }
    return sectionCount_ > 0;
  }

  // The file offset of `size` bytes at `rva`, when they lie in one section's
  // raw data inside the file.
  std::optional<std::uint64_t> FileOffset(std::uint32_t rva, std::uint64_t size) const {
    for (int i = 0; i < sectionCount_; ++i) {
      const Section& s = sections_[i];
      // Skipping sections that start above the RVA keeps the unsigned subtraction below from
      // wrapping.
      if (rva < s.VirtualAddress) continue;
      const std::uint64_t delta = rva - s.VirtualAddress;
      // Raw size counts here, not virtual size, since bytes past the raw data have no place in the
      // file. For a section at RVA 0x3000 with raw offset 0x1000 and raw size 0x200, 16 bytes at
      // RVA 0x3010 give file offset 0x1010.
      if (delta + size > s.RawSize) continue;
      const std::uint64_t at = s.RawOffset + delta;
      if (at + size > r_.Size()) return std::nullopt;
      return at;
    }
    return std::nullopt;
  }

  // The OffsetToData of the entry with `id` in the directory at `dir` (an
  // offset from the resource root); named entries never match an id.
  std::optional<std::uint32_t> FindEntry(std::uint64_t dir, std::uint32_t id) const {
    const auto named = r_.U16(root_ + dir + 12), ids = r_.U16(root_ + dir + 14);
    if (!named || !ids) return std::nullopt;
    const std::uint64_t first = root_ + dir + 16;
    // Named entries come before the numbered ones, so the loop covers the sum of both counts.
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(*named) + *ids; ++i) {
      const auto name = r_.U32(first + i * 8ull), offset = r_.U32(first + i * 8ull + 4);
      if (!name || !offset) return std::nullopt;
      if (name == id) return offset;
    }
    return std::nullopt;
  }

  std::optional<std::uint32_t> FirstEntry(std::uint64_t dir) const {
    const auto named = r_.U16(root_ + dir + 12), ids = r_.U16(root_ + dir + 14);
    // An empty directory has to fail here, as the bytes after its header would belong to something
    // else.
    if (!named || !ids || *named + *ids == 0) return std::nullopt;
    return r_.U32(root_ + dir + 16 + 4);
  }

  // VS_VERSIONINFO: length, value length, type, the key in UTF-16 with its
  // terminator, padding to 32 bits, then VS_FIXEDFILEINFO.
  std::string FixedInfoVersion(std::uint64_t at, std::uint32_t size) const {
    const auto length = r_.U16(at), valueLength = r_.U16(at + 2);
    // The block may not claim more than the resource data, whose range FileOffset has already
    // checked; this makes `end` a usable limit for the steps below.
    if (!length || !valueLength || *valueLength < 52 || *length > size) return {};
    std::uint64_t p = at + 6;
    const std::uint64_t end = at + *length;
    // The key is skipped without being compared. A key with no terminator before `end` gives an
    // empty result.
    while (true) {
      if (p + 2 > end) return {};
      const std::optional<std::uint16_t> c = r_.U16(p);
      if (!c) return {};
      p += 2;
      if (*c == 0) break;
    }
    // Alignment counts from the start of the block, not of the file. A key of 15 characters ends
    // at 6 + 32 = 38, which rounds up to 40.
    p = at + ((p - at + 3) & ~std::uint64_t{3});
    if (p + 52 > end || r_.U32(p) != kFixedInfoSignature) return {};
    const std::optional<std::uint32_t> ms = r_.U32(p + 8);
    const std::optional<std::uint32_t> ls = r_.U32(p + 12);
    if (!ms || !ls) return {};
    return std::to_string(*ms >> 16) + "." + std::to_string(*ms & 0xFFFF) + "." +
           std::to_string(*ls >> 16) + "." + std::to_string(*ls & 0xFFFF);
  }

  static constexpr int kMaxSections = 96;  // the loader's own limit
  Reader r_;
  std::uint32_t resourceRva_ = 0;
  std::uint64_t root_ = 0;
  Section sections_[kMaxSections];
  int sectionCount_ = 0;
};

}  // namespace

std::string FileVersionOfImage(std::string_view image) { return PeImage(image).Version(); }

std::string GetFileVersionText(const std::string& fileName) {
  const std::int64_t size = FileSize(fileName);
  // The size is tested before the read, so an oversized file costs no memory; an empty one ends
  // here too.
  if (size <= 0 || size > kMaxImageSize) return {};
  std::string bytes;
  if (!ReadFileBytes(fileName, bytes)) return {};
  return FileVersionOfImage(bytes);
}

}  // namespace qv
