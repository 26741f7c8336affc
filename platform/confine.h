// Confinement of names to a folder by where they really lead.
#pragma once

#include <string>

namespace qv {

// Whether `path` lies strictly inside `folder` (both stored or native,
// relative ones counting from the current folder) once "." and ".." are
// folded and every symbolic link along the existing part of either path is
// followed, so that no link inside the folder leads a name out of it.
// `resolved` receives the native path as it resolves (set only on success).
bool ResolvesInside(const std::string& folder, const std::string& path, std::string& resolved);

// Whether the two folders are one once resolved as above.
bool ResolvesToSame(const std::string& a, const std::string& b);

}  // namespace qv
