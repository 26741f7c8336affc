// Windows-1252 text at the Qt boundary: the state below app/ holds bytes,
// the widgets hold QString.
#pragma once

#include <QString>

#include <string>

#include "platform/codepage.h"

namespace qv {

inline QString FromAnsiText(const std::string& s) {
  return QString::fromStdString(Win1252ToUtf8(s));
}
inline std::string ToAnsiText(const QString& s) { return Utf8ToWin1252(s.toStdString()); }

}  // namespace qv
