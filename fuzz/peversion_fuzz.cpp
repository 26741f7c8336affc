// Arbitrary bytes as a Windows program whose version resource is read: every
// header offset, directory entry and size comes from the input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/peversion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qv::FileVersionOfImage(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
