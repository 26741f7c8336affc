// TRecordString: a string field of a topic record that costs one pointer
// while it is empty.
//
// A project holds a record per topic and most of their names and links (unit,
// namespace, ancestor, link targets, glyph, topic groups) stay empty: the
// string is made when a non-empty text is stored and freed when an empty one
// is.  It reads like a const std::string (it converts to one and to a
// string_view, and has the usual read-only members); a change goes through an
// assignment or through Edit().
#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace qv {

class TRecordString {
 public:
  using size_type = std::string::size_type;
  static constexpr size_type npos = std::string::npos;

  TRecordString() = default;
  TRecordString(const TRecordString& other) { Set(other.str()); }
  TRecordString(TRecordString&&) noexcept = default;
  TRecordString& operator=(const TRecordString& other) {
    if (this != &other) Set(other.str());
    return *this;
  }
  TRecordString& operator=(TRecordString&&) noexcept = default;
  TRecordString& operator=(std::string&& s);
  TRecordString& operator=(const std::string& s) { return Set(s); }
  TRecordString& operator=(std::string_view s) { return Set(s); }
  TRecordString& operator=(const char* s) { return Set(std::string_view(s)); }

  const std::string& str() const { return s_ ? *s_ : Empty(); }
  operator const std::string&() const { return str(); }  // NOLINT: reads like a string
  operator std::string_view() const { return str(); }    // NOLINT: reads like a string
  // The string, made when there is none; the text may be changed through it.
  std::string& Edit();
  // Whether the text holds any storage (an empty one need not).
  bool HoldsStorage() const { return s_ != nullptr; }

  bool empty() const { return !s_ || s_->empty(); }
  size_type size() const { return str().size(); }
  size_type length() const { return str().size(); }
  const char* data() const { return str().data(); }
  const char* c_str() const { return str().c_str(); }
  char operator[](size_type i) const { return str()[i]; }
  char front() const { return str().front(); }
  char back() const { return str().back(); }
  std::string::const_iterator begin() const { return str().begin(); }
  std::string::const_iterator end() const { return str().end(); }
  size_type find(std::string_view s, size_type pos = 0) const { return str().find(s, pos); }
  size_type find(char c, size_type pos = 0) const { return str().find(c, pos); }
  size_type rfind(char c, size_type pos = npos) const { return str().rfind(c, pos); }
  std::string substr(size_type pos = 0, size_type n = npos) const { return str().substr(pos, n); }
  int compare(std::string_view s) const { return str().compare(s); }
  void clear() { s_.reset(); }

  friend bool operator==(const TRecordString& a, const TRecordString& b) {
    return a.str() == b.str();
  }
  friend bool operator==(const TRecordString& a, std::string_view b) { return a.str() == b; }
  friend bool operator==(const TRecordString& a, const std::string& b) { return a.str() == b; }
  friend bool operator==(const TRecordString& a, const char* b) {
    return a.str() == std::string_view(b);
  }
  friend bool operator<(const TRecordString& a, const TRecordString& b) { return a.str() < b.str(); }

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
  static const std::string& Empty();
  TRecordString& Set(std::string_view s);

  std::unique_ptr<std::string> s_;
};

std::ostream& operator<<(std::ostream& out, const TRecordString& s);

}  // namespace qv
