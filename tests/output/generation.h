// Shared pieces of the generation worker suites: a private settings store and
// Wine prefix, a message log, writers that record the source steps, and a
// small topic file for the fake help compiler.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "output/contents.h"
#include "output/helpfile.h"
#include "output/helpproj.h"
#include "output/helpsourceerror.h"
#include "output/winhelpfile.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/thread.h"
#include "services/quorvelform.h"
#include "tests/platform/tempfolder.h"

namespace qv::testing {

// One topic "Main" with a jump to a context no topic defines.
inline constexpr char kTopicRtf[] =
    "{\\rtf1\\ansi\r\n#{\\footnote # Main}\r\nText {\\uldb Other}{\\v Missing}\\par\r\n\\page\r\n}"
    "\r\n";

// Records the four source steps ("rtf", "cnt", "hpj", "als") and hands the
// last three to the program's writers.  A step can throw, cancel the run or
// return errors (the topic step).
class RecordingWriters : public THelpSourceWriters {
 public:
  std::vector<std::string> Calls;
  std::string ThrowIn;          // step that throws EHelpSourceError
  std::string CancelIn;         // step after which the worker is asked to stop
  std::deque<int> TopicErrors;  // errors of the next topic steps (then 0)
  THelpFile* Worker = nullptr;
  std::string TopicRtf = kTopicRtf;   // what the topic step writes
  std::vector<std::string> TopicLog;  // lines the topic step logs

  int WriteTopicFile(TWinHelpFile& owner, const std::string& base) override {
    Step("rtf", base + ".rtf");
    for (const std::string& line : TopicLog) LogTo(owner.Log, line);
    WriteFileBytes(base + ".rtf", TopicRtf);
    if (TopicErrors.empty()) return 0;
    const int errors = TopicErrors.front();
    TopicErrors.pop_front();
    return errors;
  }
  int WriteContentsFile(TContents& record, const std::string& base, std::uint8_t mode) override {
    Step("cnt", base + ".cnt");
    return DefaultHelpSourceWriters().WriteContentsFile(record, base, mode);
  }
  void WriteHelpProject(const THelpProjectInput& input) override {
    Step("hpj", input.BaseName + ".hpj");
    DefaultHelpSourceWriters().WriteHelpProject(input);
  }
  void WriteKeywordFile(const TTreeView* tree, const std::string& fileName) override {
    Step("als", fileName);
    DefaultHelpSourceWriters().WriteKeywordFile(tree, fileName);
  }

 private:
  void Step(const std::string& name, const std::string& file) {
    Calls.push_back(name);
    if (ThrowIn == name) throw EHelpSourceError(file, "injected failure");
    if (CancelIn == name && Worker != nullptr) Worker->Terminate();
  }
};

// A settings store and a Wine prefix of the test's own (no machine registry
// until a test writes one), headless dialogs and a message log.
class GenerationTest : public ::testing::Test {
 protected:
  GenerationTest()
      : config_("XDG_CONFIG_HOME", home_ / "config"), prefix_("WINEPREFIX", home_ / "wine") {
    MainThreadQueue::Instance().SetMainThread();
    dialogs_ = &UseHeadlessDialogs();
    std::filesystem::create_directories(home_ / "wine");
  }

  // A setup for the project <home>/lib/Comps.tpc with the test's log.
  GenerationSetup MakeSetup(std::uint8_t mode = kModeCombined, std::uint32_t mask = 0) {
    GenerationSetup s;
    s.ProjectFile = home_ / "lib/Comps.tpc";
    s.TemplateName = "Normal";
    s.LanguageMode = mode;
    s.VclVersionMask = mask;
    s.Log = &log_;
    return s;
  }

  // The per-user choice of help compiler.
  static void StoreCompilerChoice(const std::string& path) {
    TRegistry reg(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(kFormStorageKey, true));
    reg.WriteString(kCompilerChoiceValue, path);
  }

  std::vector<std::string> LogLines() const {
    std::vector<std::string> out;
    for (int i = 0; i < log_.Count(); ++i) out.push_back(log_.Line(i));
    return out;
  }
  bool Logged(const std::string& line) const {
    const auto lines = LogLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  int CountLogged(const std::string& line) const {
    const auto lines = LogLines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }

  TempFolder home_;
  ScopedEnv config_;
  ScopedEnv prefix_;
  HeadlessDialogs* dialogs_ = nullptr;
  TMessageLog log_;
};

}  // namespace qv::testing
