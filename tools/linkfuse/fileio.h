#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace qv {

// Reads the whole file as bytes.  False when it cannot be opened or read, or
// is not a regular file (a folder, a named pipe, a device): never waits for a
// pipe's writer nor reads a device without end.
bool ReadWholeFile(const std::string& fileName, std::string& bytes);

// What WriteFileReplacing does when fileName is a symbolic link.
enum class TLinkWrite {
  Through,  // replaces the file the link points to; the link stays
  Replace,  // replaces the link itself; what it points to is never touched
};

// Replaces fileName with bytes: writes a temporary file in the same folder and
// renames it into place, so that a failure never leaves a half-written file.
// A symbolic link is written through or replaced, as links says.  An existing
// file keeps its permission bits; a new one, or one that replaces a link, gets
// newFileMode.
bool WriteFileReplacing(const std::string& fileName, std::string_view bytes,
                        mode_t newFileMode = 0644, TLinkWrite links = TLinkWrite::Through);

// True when fileName names (through links) a regular file.
bool IsRegularFile(const std::string& fileName);

// True when fileName names something that exists and is not a folder.
bool IsExistingFile(const std::string& fileName);

// fileName with its extension (from the last "." of the name part, after the
// last "/" or "\") replaced by ext, or ext appended when it has none.
std::string ChangeFileExt(const std::string& fileName, const std::string& ext);

// The name part after the last "/" or "\".
std::string ExtractFileName(const std::string& fileName);

// ASCII-only case-insensitive comparison (no locale).
bool SameTextAscii(std::string_view a, std::string_view b);

}  // namespace qv
