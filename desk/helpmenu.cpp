/*
 * Carries out the Help menu's own commands: program help, the tag reference and the About box.
 * What appears on screen goes through two view pointers set from outside, and without them those
 * commands show nothing. CompilerFinder serves both the tag reference, which looks for its help
 * file beside the compiler, and the About box, which reports the compiler's version. Help files
 * and web addresses are opened through ShowWinHelp and DesktopOpener of the generate commands.
 */
#include "desk/helpmenu.h"

#include <utility>

#include "desk/generatecommands.h"
#include "desk/mainform.h"
#include "output/winhelpfile.h"
#include "platform/collation.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/peversion.h"
#include "platform/stringlist.h"
#include "platform/textutil.h"
#include "qvversion.h"
#include "services/globals.h"

namespace qv {

namespace {

// Neither view is owned or deleted here. Whoever sets one must set null again before destroying
// it, or the next menu click uses a dead pointer.
TProgramHelpView* helpView = nullptr;
TAboutBoxView* aboutView = nullptr;

constexpr char kRtfTokensKeyword[] = "RTF Tokens";
constexpr char kCompilerHelpFile[] = "hcw.hlp";

// A row of the Help menu.
TAction Row(const char* name, std::string caption, std::function<void()> run,
            std::string hint = {}) {
  return ActionRow(name, std::move(caption), "Help", std::move(run), std::move(hint));
}

}  // namespace

// Ends with a slash, so callers append a file name directly.
std::string HelpFolder() { return DataFolder() + "help/"; }

// Reads lines of the form number = page: "12 = find.htm" maps 12 to "find.htm". Blank lines, lines
// starting with #, lines without an equals sign and negative or unreadable numbers are skipped. A
// repeated number keeps its last page, and a missing file gives an empty map.
std::map<int, std::string> ReadHelpMap() {
  std::map<int, std::string> map;
  TStringList lines;
  if (!lines.LoadFromFile(HelpFolder() + "help.map")) return map;
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string line = Trim(lines.Strings(i));
    const size_t eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
    const int context = StrToIntDef(Trim(line.substr(0, eq)), -1);
    if (context >= 0) map[context] = Trim(line.substr(eq + 1));
  }
  return map;
}

std::string HelpPageForContext(int context) {
  // The file is read again at each call, so a changed map takes effect without a restart. An
  // unknown context gives an empty string.
  const std::map<int, std::string> map = ReadHelpMap();
  auto it = map.find(context);
  return it == map.end() ? std::string() : it->second;
}

void SetProgramHelpView(TProgramHelpView* view) { helpView = view; }
void SetAboutBoxView(TAboutBoxView* view) { aboutView = view; }

std::function<std::string(bool ask)>& CompilerFinder() {
  static std::function<std::string(bool)> finder = [](bool ask) {
    // A worker that is never started: only its search is wanted.
    TWinHelpFile worker;
    return worker.FindCompiler(ask);
  };
  return finder;
}

void RegisterHelpCommands() {
  TActionList& a = QuorvelForm->Actions;
  a.Add(Row(kHelpContents, _("&Contents"), ContentsClick, _("Help on Quorvel")));
  a.Add(Row(kSearchforHelpOn, _("&Search for Help On..."), SearchforHelpOnClick));
  a.Add(Row(kHowtoUseHelp, _("How to &Use Help"), HowtoUseHelpClick));
  a.Add(Row(kRichTextTagReference, _("&RichText Tag Reference"), RichTextTagReferenceClick,
            _("Displays Rich Text Tag Reference topics")));
  a.Add(Row(kAboutQuorvel, _("&About..."), AboutQuorvelClick));
}

void ContentsClick() {
  if (helpView != nullptr) helpView->ShowContents();
}

void SearchforHelpOnClick() {
  if (helpView != nullptr) helpView->ShowSearch(kHelpSearchText);
}

void HowtoUseHelpClick() {}

void RichTextTagReferenceClick() {
  // Passing true lets the search ask the user, unlike the About box, which passes false.
  const std::string compiler = CompilerFinder()(true);
  // With no compiler found, the bare file name is looked up in the current folder.
  const std::string file =
      compiler.empty() ? kCompilerHelpFile : ExtractFilePath(compiler) + kCompilerHelpFile;
  if (FileExists(file))
    ShowWinHelp(file, kRtfTokensKeyword);
  else
    Dlg().MessageDlg(_("Can't find help file: ") + file, mtWarning, mbOK, 0);
}

void AboutQuorvelClick() {
  TAboutBox box;
  // The version has to be filled in before the view reads the box. The box lives on this stack
  // frame, so the view must be finished with it when ShowModal returns.
  box.FormShow();
  if (aboutView != nullptr) aboutView->ShowModal(box);
}

TAboutBox::TAboutBox()
    : CompanyName(QV_COMPANY_NAME),
      ProductName(QV_PRODUCT_NAME),
      Version(QV_VERSION_TEXT),
      Copyright(QV_COPYRIGHT),
      CompanyAddress(QV_COMPANY_ADDRESS),
      Credits{{"Qt", "https://www.qt.io/"},
              {"libjpeg-turbo", "https://libjpeg-turbo.org/"},
              {"libpng", "http://www.libpng.org/pub/png/libpng.html"},
              {"GNU gettext", "https://www.gnu.org/software/gettext/"}},
      Support{_("Email Support:"), QV_SUPPORT_ADDRESS} {}

void TAboutBox::FormShow() {
  // One search, without a question: the box only reports what generation
  // would use.
  const std::string compiler = CompilerFinder()(false);
  // Without a compiler WinHelpVersion keeps the value it had.
  if (!compiler.empty()) WinHelpVersion = GetFileVersionText(compiler);
}

bool TAboutBox::WebAddressClick(const std::string& address) {
  // Only the scheme test uses the lower-case copy, so capitals in a scheme are accepted while the
  // opener receives the address unchanged. Other schemes, such as file:, return false and open
  // nothing.
  const std::string lower = AnsiLowerCase(address);
  if (!lower.starts_with("http://") && !lower.starts_with("https://") &&
      !lower.starts_with("mailto:"))
    return false;
  return DesktopOpener()(address).empty();
}

}  // namespace qv
