// The Help menu: the program's own help (HTML pages in the data folder's
// "help/" with the map "help.map" of context numbers to pages), the reference
// help of the WinHelp compiler, and the About box.
//
// The program's help is shown by a view that app/ installs (a browser window
// with the contents and a search over the pages); it is also the launcher
// every Help button and What's this? use (desk/mainform.h).  Headless runs
// have none, and the commands then do nothing.
//
// GUI thread only.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qv {

// Names of the action rows made here.
inline constexpr char kHelpContents[] = "Contents";
inline constexpr char kSearchforHelpOn[] = "SearchforHelpOn";
inline constexpr char kHowtoUseHelp[] = "HowtoUseHelp";
inline constexpr char kRichTextTagReference[] = "RichTextTagReference";
inline constexpr char kAboutQuorvel[] = "AboutQuorvel";

// The text the search page of the program's help starts with.
inline constexpr char kHelpSearchText[] = "culture";

// The program's help pages and their map ("context=page", "#" comments; a
// page may carry an "#anchor").
std::string HelpFolder();  // ends in "/"
std::map<int, std::string> ReadHelpMap();
// The page (relative to HelpFolder()) of a context; empty when none.
std::string HelpPageForContext(int context);

class TProgramHelpView {
 public:
  virtual ~TProgramHelpView() = default;
  virtual void ShowContents() = 0;
  virtual void ShowSearch(const std::string& text) = 0;
};
void SetProgramHelpView(TProgramHelpView* view);  // not owned; null: none

// Finds the WinHelp compiler (`ask`: the user may be asked); the generation
// worker's search unless a test puts another here.
std::function<std::string(bool ask)>& CompilerFinder();

// Adds the Help menu rows, each with its command.
void RegisterHelpCommands();
void ContentsClick();
void SearchforHelpOnClick();
void HowtoUseHelpClick();
void RichTextTagReferenceClick();
void AboutQuorvelClick();

// The About box as its view shows it.
class TAboutBox;
class TAboutBoxView {
 public:
  virtual ~TAboutBoxView() = default;
  virtual void ShowModal(TAboutBox& box) = 0;
};
void SetAboutBoxView(TAboutBoxView* view);  // not owned; null: none

struct TAboutLink {
  std::string Caption;
  std::string Address;  // http, https or mailto
};

class TAboutBox {
 public:
  TAboutBox();

  std::string CompanyName;
  std::string ProductName;
  std::string Version;
  std::string Copyright;
  std::string CompanyAddress;  // the company name's link
  std::vector<TAboutLink> Credits;
  TAboutLink Support;
  std::string WinHelpVersion = "---";
  std::string HtmlHelpVersion = "---";
  std::string HtmlHelp2Version = "---";

  // The compiler's version: its file version (empty for a file without
  // one), "---" while no compiler is found.
  void FormShow();
  // Opens a link's address; only web and mail addresses are opened.
  static bool WebAddressClick(const std::string& address);
};

}  // namespace qv
