/*
 * Decides whether a path lies in a folder by resolving both through the file system and comparing
 * the results as text. Both go through Resolve, so they have the same absolute, slash-separated
 * form when compared. A failure on either side counts as not inside.
 */
#include "platform/confine.h"

#include <filesystem>
#include <system_error>

#include "platform/files.h"

namespace qv {

namespace {

// The path made absolute, folded and with the links of its existing part
// followed; empty when that fails.
std::string Resolve(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(ToNativePath(path), ec);
  if (ec) return {};
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, ec);
  if (ec) return {};
  std::string text = resolved.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

bool ResolvesInside(const std::string& folder, const std::string& path, std::string& resolved,
                    TFolderItself itself) {
  if (folder.empty() || path.empty()) return false;
  const std::string root = Resolve(folder);
  const std::string target = Resolve(path);
  if (root.empty() || target.empty()) return false;
  const bool inside = [&] {
    if (target == root) return itself == TFolderItself::Inside;
    // The added slash keeps "/data/ab" from passing as inside "/data/a". "/" already ends in one,
    // and "//" would match no resolved path.
    const std::string prefix = root == "/" ? root : root + "/";
    return target.size() > prefix.size() && target.compare(0, prefix.size(), prefix) == 0;
  }();
  if (inside) resolved = target;
  return inside;
}

}  // namespace qv
