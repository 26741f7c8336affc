// Test support: the recording flavour, temporary folders, small trees and an
// engine fixture that writes one page.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/misc.h"
#include "model/section.h"
#include "platform/files.h"
#include "services/quorvelform.h"
#include "templates/helptemplate.h"
#include "tests/templates/recordingflavour.h"

namespace qv::testing_templates {

// A fresh folder under the system's temporary folder, removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qvtplXXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  ASSERT_TRUE(WriteFileBytes(path, bytes)) << path;
}

inline std::string ReadText(const std::string& path) {
  std::string bytes;
  ReadFileBytes(path, bytes);
  return bytes;
}

// Every file below a folder, as paths relative to it, sorted.
inline std::vector<std::string> FilesBelow(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
    if (e.is_regular_file()) out.push_back(std::filesystem::relative(e.path(), folder).string());
  std::sort(out.begin(), out.end());
  return out;
}

// Sets an environment variable for a scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = getenv(name)) saved_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (saved_)
      setenv(name_, saved_->c_str(), 1);
    else
      unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

// A node with a new topic record of `kind`.
inline TTreeNode* AddTopic(TTreeView& tree, TTreeNode* parent, const std::string& text,
                           std::uint8_t kind, const std::string& unit = {}) {
  TTreeNode* node = tree.Items.AddChild(parent, text);
  auto record = std::make_unique<TSection>(kind);
  record->UnitName = unit;
  node->SetRecord(std::move(record));
  return node;
}

inline TSection* Topic(TTreeNode* node) { return node->RecordAs<TSection>(); }

// An engine with a log, writing one page into a temporary export folder.
class EngineFixture : public ::testing::Test {
 protected:
  EngineFixture() {
    engine.LogList = &log;
    engine.TopicsTree = &topics;
    engine.ContentsTree = &contents;
    engine.BaseFolder = tmp.Path();
    engine.ExportFolder = tmp.Path() + "/Out/";
    engine.PageFolder = engine.ExportFolder;
    engine.TemplateName = "Main";
    engine.MemberSeparator.assign(1, '.');
    std::filesystem::create_directories(engine.ExportFolder);
  }

  // Scans the lines into a fresh page and returns the page's bytes.
  std::string Scan(const std::vector<std::string>& lines, TTreeNode* node = nullptr) {
    TStringList list;
    list.AddStrings(lines);
    engine.WrittenPages->Paths.clear();  // each scan is a run of its own
    engine.NewOutputFile("page", "");
    engine.ScanTemplateLines(list, node);
    engine.CloseOutputFile();
    return ReadText(engine.ExportFolder + "page.htm");
  }
  std::vector<std::string> LogLines() const {
    std::vector<std::string> out;
    for (int i = 0; i < log.Count(); ++i) out.push_back(log.Line(i));
    return out;
  }

  TempFolder tmp;
  TMessageLog log;
  TTreeView topics{"topics"};
  TTreeView contents{"contents"};
  TRecordingTemplate engine;
};

}  // namespace qv::testing_templates
