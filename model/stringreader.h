// TStringReader: the read-only members of std::string for a text type that
// keeps its string elsewhere (or none while empty) and hands it out through
// str().  A type takes them by deriving from TStringReader<itself>.
#pragma once

#include <string>
#include <string_view>

namespace qv {

template <class Text>
class TStringReader {
 public:
  using size_type = std::string::size_type;
  static constexpr size_type npos = std::string::npos;

  size_type size() const { return S().size(); }
  size_type length() const { return S().size(); }
  const char* data() const { return S().data(); }
  const char* c_str() const { return S().c_str(); }
  char operator[](size_type i) const { return S()[i]; }
  char front() const { return S().front(); }
  char back() const { return S().back(); }
  std::string::const_iterator begin() const { return S().begin(); }
  std::string::const_iterator end() const { return S().end(); }
  size_type find(std::string_view s, size_type pos = 0) const { return S().find(s, pos); }
  size_type find(char c, size_type pos = 0) const { return S().find(c, pos); }
  size_type rfind(std::string_view s, size_type pos = npos) const { return S().rfind(s, pos); }
  size_type rfind(char c, size_type pos = npos) const { return S().rfind(c, pos); }
  std::string substr(size_type pos = 0, size_type n = npos) const { return S().substr(pos, n); }
  bool starts_with(std::string_view s) const { return S().starts_with(s); }
  bool ends_with(std::string_view s) const { return S().ends_with(s); }
  bool contains(std::string_view s) const { return S().find(s) != npos; }
  bool contains(char c) const { return S().find(c) != npos; }
  int compare(std::string_view s) const { return S().compare(s); }

 private:
  const std::string& S() const { return static_cast<const Text&>(*this).str(); }
};

}  // namespace qv
