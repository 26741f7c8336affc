// The failure of a help source writer that could not save its file.
//
// The help project and keyword file writers throw it; the generation pass
// that calls them (on the same worker thread) catches it, logs it and counts
// it, so it never crosses a thread.  The contents writer reports its own
// failures as a log line and an error count instead.
#pragma once

#include <stdexcept>
#include <string>

namespace qv {

class EHelpSourceError : public std::runtime_error {
 public:
  // `fileName` is the file that could not be written, `reason` the file
  // layer's description of the failure.
  EHelpSourceError(const std::string& fileName, const std::string& reason)
      : std::runtime_error("Cannot write " + fileName + ": " + reason), fileName_(fileName) {}

  const std::string& FileName() const { return fileName_; }

 private:
  std::string fileName_;
};

}  // namespace qv
