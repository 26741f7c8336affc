// TPasImport: include files.  "{$I name}" and "{$INCLUDE name}" read the
// named file in place of the directive, as the compiler does: what it
// declares is the unit's.
#include <string>
#include <string_view>

#include "import/pasconditionals.h"
#include "import/pasimport.h"
#include "platform/collation.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/textutil.h"

namespace qv {

using namespace std::string_view_literals;

namespace {

// The deepest chain of include files read (a file that includes itself is
// read once anyway; this bounds a long chain of distinct files).
constexpr int kMaxIncludeDepth = 16;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string_view IncludeDirectiveName(std::string_view directive) {
  // "$I name", "$INCLUDE name" (any letter case).  "$I+" and "$I-" switch
  // I/O checks; "$I %DATE%" inserts a text of the compiler's.
  std::size_t i = 1;
  while (i < directive.size() && IsAsciiLetter(directive[i])) ++i;
  const std::string_view word = directive.substr(1, i - 1);
  if (!SameText(word, "i") && !SameText(word, "include")) return {};
  if (i >= directive.size() || !IsBlank(directive[i])) return {};
  std::string_view name = directive.substr(i);
  while (!name.empty() && IsBlank(name.front())) name.remove_prefix(1);
  while (!name.empty() && (IsBlank(name.back()) || name.back() == '\r')) name.remove_suffix(1);
  if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'')
    name = name.substr(1, name.size() - 2);
  if (name.empty() || name[0] == '+' || name[0] == '-' || name[0] == '%') return {};
  return name;
}

std::string TPasImport::FindInclude(std::string_view name, TFileStamp& stamp) const {
  std::string rel(name);
  for (char& c : rel)
    if (c == '\\') c = '/';
  // Without an extension the compiler tries the name, then ".inc", ".pp"
  // and ".pas".
  static constexpr std::string_view kBare[] = {"", ".inc", ".pp", ".pas"};
  const bool bare = ExtractFileExt(rel).empty();
  const std::span<const std::string_view> extensions(kBare, bare ? std::size(kBare) : 1);
  auto found = [&](const std::string& folder) -> std::string {
    for (std::string_view ext : extensions) {
      std::string path = rel.starts_with('/') || folder.empty() ? rel : folder + "/" + rel;
      path += ext;
      // (ToNativePath resolves names ignoring letter case.)
      std::string native = ToNativePath(path);
      stamp = FileStampOf(native);
      if (stamp.Type == TFileStamp::File) return native;
    }
    return {};
  };
  // The folder of the including file (its links followed), then the unit's.
  for (const std::string* folder : {&includeFolders_.back(), &unitFolder_, &unitRealFolder_}) {
    if (folder != &includeFolders_.back() && *folder == includeFolders_.back()) continue;
    std::string path = found(*folder);
    if (!path.empty()) return path;
  }
  return {};
}

void TPasImport::Directive(std::string_view text) {
  defines_.Note(text);
  // (The implementation part's include files hold routine bodies, which
  // declare nothing: they are not read.)
  if (InImplementation || NoImportDepth > 0 || StopParsing) return;
  const std::string_view name = IncludeDirectiveName(text);
  if (name.empty()) return;
  if (includeFolders_.empty()) {
    const std::string unit = ToNativePath(FileName);
    unitFolder_ = ExtractFileDir(unit);
    const std::string real = RealPath(unit);
    unitRealFolder_ = real.empty() ? unitFolder_ : ExtractFileDir(real);
    includeFolders_.push_back(unitRealFolder_);
  }
  const std::string where =
      " at line " + std::to_string(LineNo) + " of file " + ExtractFileName(FileName);
  if (includeFolders_.size() > static_cast<std::size_t>(kMaxIncludeDepth)) {
    ImportLog(_("Import WARNING: Include file not read: "),
              std::string(name) + where + " (more than 16 include files deep)");
    return;
  }
  TFileStamp stamp;
  const std::string path = FindInclude(name, stamp);
  if (path.empty()) {
    ImportLog(_("Import WARNING: Include file not found: "), std::string(name) + where);
    return;
  }
  TIncluded* seen = nullptr;
  for (TIncluded& f : includedFiles_)
    if (f.Device == stamp.Device && f.Inode == stamp.Inode) seen = &f;
  std::string& bytes = includeTexts_.emplace_back();
  if (!ReadFileBytes(path, bytes)) {
    includeTexts_.pop_back();
    if (!seen) {
      includedFiles_.push_back({stamp.Device, stamp.Inode, {}});
      ImportLog(_("Import WARNING: Include file not read: "),
                std::string(name) + where + " (" + LastFileError() + ")");
    }
    return;
  }
  const TSourceEncoding encoding = ConvertSourceText(bytes);
  BlankAlternativeBranches(bytes, &defines_);
  if (seen) {
    // Only what no earlier read took (line ends stay for the line numbers).
    if (seen->Read.size() != bytes.size()) seen->Read.resize(bytes.size(), 0);
    bool more = false;
    for (std::size_t k = 0; k < bytes.size(); ++k) {
      char& c = bytes[k];
      if (c == '\r' || c == '\n' || c == ' ') continue;
      if (seen->Read[k]) {
        c = ' ';
      } else {
        seen->Read[k] = 1;
        more = true;
      }
    }
    if (!more) {
      includeTexts_.pop_back();
      return;
    }
  } else {
    TIncluded& f = includedFiles_.emplace_back(TIncluded{stamp.Device, stamp.Inode, {}});
    f.Read.resize(bytes.size(), 0);
    for (std::size_t k = 0; k < bytes.size(); ++k) f.Read[k] = bytes[k] != ' ';
  }
  // The included text is read as the unit's own: its file name in log
  // lines, its own line numbers; no progress of its own.
  struct Scope {
    TPasImport& p;
    std::string fileName = p.FileName;
    std::vector<TSourceLoss> losses = std::move(p.SourceLosses);
    ~Scope() {
      p.FileName = std::move(fileName);
      p.SourceLosses = std::move(losses);
      p.includeFolders_.pop_back();
    }
  } scope{*this};
  const std::string real = RealPath(path);
  includeFolders_.push_back(ExtractFileDir(real.empty() ? path : real));
  FileName = path;
  SourceLosses.clear();
  if (!seen) LogSourceLosses(encoding);
  ParseIncluded(bytes);
}

}  // namespace qv
