#include "model/recordstring.h"

#include <ostream>
#include <utility>

namespace qv {

const std::string& TRecordString::Empty() {
  static const std::string empty;
  return empty;
}

TRecordString& TRecordString::Set(std::string_view s) {
  if (s.empty()) {
    s_.reset();
  } else if (s_) {
    s_->assign(s.data(), s.size());  // `s` may view this very string
  } else {
    s_ = std::make_unique<std::string>(s);
  }
  return *this;
}

TRecordString& TRecordString::operator=(std::string&& s) {
  if (s.empty())
    s_.reset();
  else if (s_)
    *s_ = std::move(s);
  else
    s_ = std::make_unique<std::string>(std::move(s));
  return *this;
}

std::string& TRecordString::Edit() {
  if (!s_) s_ = std::make_unique<std::string>();
  return *s_;
}

std::ostream& operator<<(std::ostream& out, const TRecordString& s) { return out << s.str(); }

}  // namespace qv
