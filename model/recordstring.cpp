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
    clear();
    return *this;
  }
  if (rep_ && rep_->text == s) return *this;
  // The blocks of the texts this thread stored last, each held once.  Two of
  // them: a unit's topics store the unit name (and the namespace) over and
  // over, now and then with another text in between.
  struct Recent {
    Rep* rep[2] = {};
    int next = 0;
    ~Recent() {
      for (Rep* p : rep) Drop(p);
    }
  };
  thread_local Recent recent;
  Rep* rep = nullptr;
  for (Rep* p : recent.rep)
    if (p && p->text == s) {
      rep = Hold(p);
      break;
    }
  if (!rep) {
    // `s` views none of the blocks dropped below: it would have matched.
    rep = new Rep;
    rep->text.assign(s.data(), s.size());
    Drop(std::exchange(recent.rep[recent.next], Hold(rep)));
    recent.next = (recent.next + 1) % 2;
  }
  Drop(std::exchange(rep_, rep));
  return *this;
}

std::ostream& operator<<(std::ostream& out, const TRecordString& s) { return out << s.str(); }

}  // namespace qv
