// Confinement of names to a folder by where they really lead.
#pragma once

#include <string>

namespace qv {

// Whether the folder itself counts as lying inside it.
enum class TFolderItself { Outside, Inside };

// Whether `path` lies inside `folder` (both stored or native, relative ones
// counting from the current folder) once "." and ".." are folded and every
// symbolic link along the existing part of either path is followed, so that
// no link inside the folder leads a name out of it.  The folder itself lies
// inside only with TFolderItself::Inside.  A path that cannot be resolved (a
// link loop, an unreadable folder on the way) lies nowhere.  `resolved`
// receives the native path as it resolves, without a trailing separator (set
// only on success).
bool ResolvesInside(const std::string& folder, const std::string& path, std::string& resolved,
                    TFolderItself itself = TFolderItself::Outside);

}  // namespace qv
