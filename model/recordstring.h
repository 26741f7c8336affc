// TRecordString: a string field of a topic record that costs one pointer
// while it is empty.
//
// A project holds a record per topic and most of their names and links (unit,
// namespace, ancestor, link targets, glyph, topic groups) stay empty; the ones
// that are set mostly repeat (every topic of a unit names the unit).  So the
// text lives in a shared, counted block that is made when a non-empty text is
// stored: a copy shares it, and storing the text that one of the last few
// stores of this thread stored shares that one's block.  It reads like a
// const std::string (it converts to one and to a string_view, and has the
// usual read-only members); it changes only by assignment.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "model/stringreader.h"

namespace qv {

class TRecordString : public TStringReader<TRecordString> {
 public:
  TRecordString() = default;
  TRecordString(const TRecordString& other) noexcept : rep_(Hold(other.rep_)) {}
  TRecordString(TRecordString&& other) noexcept : rep_(other.rep_) { other.rep_ = nullptr; }
  TRecordString& operator=(const TRecordString& other) noexcept {
    Rep* held = Hold(other.rep_);
    Drop(rep_);
    rep_ = held;
    return *this;
  }
  TRecordString& operator=(TRecordString&& other) noexcept {
    if (this != &other) {
      Drop(rep_);
      rep_ = other.rep_;
      other.rep_ = nullptr;
    }
    return *this;
  }
  ~TRecordString() { Drop(rep_); }
  TRecordString& operator=(const std::string& s) { return Set(s); }
  TRecordString& operator=(std::string_view s) { return Set(s); }
  TRecordString& operator=(const char* s) { return Set(std::string_view(s)); }

  const std::string& str() const { return rep_ ? rep_->text : Empty(); }
  operator const std::string&() const { return str(); }  // NOLINT: reads like a string
  operator std::string_view() const { return str(); }    // NOLINT: reads like a string
  // Whether the text holds any storage (an empty one does not).
  bool HoldsStorage() const { return rep_ != nullptr; }
  // Whether both hold the same storage (for tests of the sharing).
  bool SharesWith(const TRecordString& other) const { return rep_ && rep_ == other.rep_; }

  bool empty() const { return rep_ == nullptr; }
  void clear() {
    Drop(rep_);
    rep_ = nullptr;
  }

  friend bool operator==(const TRecordString& a, const TRecordString& b) {
    return a.str() == b.str();
  }
  friend bool operator==(const TRecordString& a, std::string_view b) { return a.str() == b; }
  friend bool operator==(const TRecordString& a, const std::string& b) { return a.str() == b; }
  friend bool operator==(const TRecordString& a, const char* b) {
    return a.str() == std::string_view(b);
  }
  friend bool operator<(const TRecordString& a, const TRecordString& b) {
    return a.str() < b.str();
  }

  friend std::string operator+(const TRecordString& a, std::string_view b) {
    std::string r;
    r.reserve(a.size() + b.size());
    return r.append(a.str()).append(b);
  }
  friend std::string operator+(std::string_view a, const TRecordString& b) {
    std::string r;
    r.reserve(a.size() + b.size());
    return r.append(a).append(b.str());
  }
  friend std::string operator+(const TRecordString& a, const std::string& b) {
    return a + std::string_view(b);
  }
  friend std::string operator+(const std::string& a, const TRecordString& b) {
    return std::string_view(a) + b;
  }
  friend std::string operator+(const TRecordString& a, const char* b) {
    return a + std::string_view(b);
  }
  friend std::string operator+(const char* a, const TRecordString& b) {
    return std::string_view(a) + b;
  }
  friend std::string operator+(const TRecordString& a, char b) {
    std::string r;
    r.reserve(a.size() + 1);
    r.append(a.str());
    r.push_back(b);
    return r;
  }

 private:
  // Records are made on the import worker and freed on the GUI thread: the
  // count is atomic.
  struct Rep {
    std::atomic<std::uint32_t> refs{1};
    std::string text;  // never empty
  };
  static Rep* Hold(Rep* rep) noexcept {
    if (rep) rep->refs.fetch_add(1, std::memory_order_relaxed);
    return rep;
  }
  static void Drop(Rep* rep) noexcept {
    if (rep && rep->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete rep;
  }
  static const std::string& Empty();
  TRecordString& Set(std::string_view s);

  Rep* rep_ = nullptr;
};

std::ostream& operator<<(std::ostream& out, const TRecordString& s);

}  // namespace qv
