// The project's settings: one value, one field per header record of the
// project file (model/tpcformat.h), each with its default stated here and
// nowhere else.
//
// The project object (THelpTopicFile) reads and writes one; the open project
// (model/project.h) keeps one between jobs, and a job's hand-over and
// take-back are a single assignment.  Adding a setting means one field here,
// one token row in tpcformat.h, and the reader's and the writer's line for it.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

// One output's "Files Created" choice and its languages, stored in the
// project file as "kind,delphi,cpp,csharp".
struct TFilesCreated {
  std::int8_t Kind = 1;  // 0 "Application file", 1 "Single file per Language", 2 "Combined file"
  std::uint8_t Delphi = 1;
  std::uint8_t Cpp = 0;
  std::uint8_t CSharp = 0;

  friend bool operator==(const TFilesCreated&, const TFilesCreated&) = default;
};

// The help language a file without "%HELP_LANG%" (or with a line that is no
// number) gets: British English.
inline constexpr int kDefaultHelpLanguage = 2057;

struct TProjectSettings {
  std::string HelpTitle;
  std::string HelpCopyright;
  std::string Citation;
  std::string WindowSizes;      // LF-ended lines
  std::string HtmlWindowSizes;  // LF-ended lines
  std::string DefaultTopic;
  std::string WinHelpTemplate;
  std::string ManualTemplate;
  std::string HtmlHelpTemplate;
  std::string HtmlHelpVersion = "1";  // the record is written only when it differs
  std::string HtmlTemplate;
  std::string TemplateVars;  // LF-ended lines
  std::string Footer;        // lines joined by CR LF
  int Charset = 0;
  int HelpLanguage = 0;  // Windows language id; 0: none stated
  bool IgnoreNonSpacing = false;
  bool IgnoreSymbols = false;
  std::string IndexSeparators;
  bool DontCompress = false;
  bool NoVclVersion = false;
  TFilesCreated WinFilesCreated;              // single file per language, Delphi
  TFilesCreated HtmlHlpFilesCreated;          // single file per language, Delphi
  TFilesCreated HtmlFilesCreated;             // single file per language, Delphi
  TFilesCreated ManFilesCreated{2, 1, 0, 0};  // combined file, Delphi
  int VclVersionMask = 0;                     // bit n for version n
  int DotNetVersionMask = 0;

  // What the main window starts a new project with: the default template
  // sets, the default help language and VCL version 6.
  static TProjectSettings NewProject() {
    TProjectSettings s;
    s.WinHelpTemplate = "Normal";
    s.HtmlTemplate = "Web Export";
    s.HtmlHelpTemplate = "Normal";
    s.ManualTemplate = "Manual";
    s.HelpLanguage = kDefaultHelpLanguage;
    s.VclVersionMask = 64;
    return s;
  }

  friend bool operator==(const TProjectSettings&, const TProjectSettings&) = default;
};

}  // namespace qv
