// Small shared services with fixed rules: the one way a topic name becomes a
// help context string or an exported file name, the folder of template sets,
// the folder walks, the per-user debug values and the two HTML escapings.
// All are free functions without state.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class TStringList;

// ---------------------------------------------------------------------------
// Name encodings

// A topic name as a help context string, which a help compiler takes only
// of letters, digits, "_" and ".": every other byte is replaced, by a name
// where it has one ("!" "#" "%" "*" "+" "<" "=" "@" ">" become "_BANG_"
// "_HASH_" "_PCENT_" "_STAR_" "_PLUS_" "_LT_" "_EQ_" "_AT_" "_GT_"; a blank
// "_SP_", "~" "_TILDE_", "[" "]" "_LB_" "_RB_", "(" ")" "_LP_" "_RP_", ","
// "_COMMA_", ":" "_COL_", "&" "_AMP_", "-" "_MINUS_", "/" "_SL_" and so on),
// else as "_x" + two upper-case hex digits + "_" (bytes 0x80-0xFF too).
// ">" stays where ">pme", ">Example" or ">Main" begins at it (a window suffix
// such as "Topic__Example>Example").  A string that begins with "!Alink(" is
// a help macro: only "#" "%" "*" "+" "<" "=" "@" and a ">" that begins no
// window suffix are replaced, so its punctuation survives.
std::string EncodeContextString(std::string_view name);

// The help compiler takes context strings ignoring letter case, but C++
// topics may be named alike but for case ("x_flag" and "X_flag", the
// constructor "Digest_Digest" and the method "Digest_digest").  While one
// of these lives on a thread, EncodeContextString writes every topic
// context string that equals an earlier topic's but for case with "_2"
// ("_3", ...) after it, wherever it stands in a context string
// ("X_flag_2__Example"); the first topic in tree order keeps its own.
// Without such pairs nothing changes.
class TDistinctContextCase {
 public:
  // `contexts`: the encoded topic context strings in tree order.
  explicit TDistinctContextCase(const std::vector<std::string>& contexts);
  ~TDistinctContextCase();
  TDistinctContextCase(const TDistinctContextCase&) = delete;
  TDistinctContextCase& operator=(const TDistinctContextCase&) = delete;
  // `encoded` with the suffixes of the renamed contexts inserted.
  std::string Apply(std::string encoded) const;

 private:
  struct TRename {
    std::string From;
    std::string Suffix;
  };
  std::vector<TRename> renames_;
  const TDistinctContextCase* outer_ = nullptr;
};

// A name as a file name of the exported pages: "<" ">" "\" "/" "?" "*" "#" "&"
// ":" become "_LT_" "_GT_" "_BSL_" "_SL_" "_Q_" "_ST_" "_" "_AMP_" "_COL_".
std::string EncodeFileName(std::string_view name);

// ---------------------------------------------------------------------------
// Template root

// The folder that holds the template sets, ending in a separator; the first
// that applies of:
//   1. the environment variable QUORVELTEMPLATES, when set and not empty;
//   2. the first existing "<dir>/Quorvel/Templates" of the common data folders
//      ($XDG_DATA_DIRS, by default /usr/local/share and /usr/share);
//   3. "$XDG_DATA_HOME/Quorvel/Templates" (by default under ~/.local/share)
//      when it exists;
//   4. the program's data folder + "Templates".
// Only rule 4 (and the variable) give a folder that may not exist.
std::string GetTemplatesFolder();

// What FillTemplateCombos selects in each list: an index, or -1 when the list
// is absent or empty.
struct TemplateSelection {
  int RtfIndex = -1;
  int HtmlIndex = -1;
};

// Fills the template choosers: each given list is emptied, then every folder
// directly under the template root whose name does not begin with "." goes
// into `rtfSets` when it holds "main.rtf" and into `htmlSets` when it holds
// "main.htm" (letter case ignored), in name order.  In each list the entry
// equal to the given name is selected, else the first entry.  Either list may
// be null.
TemplateSelection FillTemplateCombos(TStringList* rtfSets, TStringList* htmlSets,
                                     std::string_view rtfName, std::string_view htmlName);

// ---------------------------------------------------------------------------
// Folder walks.  A mask is a folder and a file-name pattern with Windows
// wildcards ("C:\Out\*.htm", "/tmp/x/*.*"); the pattern applies to files and
// folders alike: only entries whose names match it are visited, sub-folders
// included.  The folders "CVS" and "RCS" and symbolic links are never
// entered.

// Appends the path (the mask's folder as written + the name) of every matching
// file of the mask's folder to `list` and returns how many there were.  With
// `subFolders`, every matching sub-folder is searched too, for the same
// pattern and one level deep only; what is found there is appended but not
// counted.  A link to a file is listed; a link to a folder is neither listed
// nor entered.
int ScanFolderTree(const std::string& mask, TStringList& list, bool subFolders);

// Deletes the matching files of the mask's folder and, at any depth, of every
// matching sub-folder, removing each such sub-folder when it ends up empty;
// last it removes the mask's folder itself, which fails silently while that
// still holds anything (files that do not match, a "CVS" folder); a mask
// without a folder part leaves the current folder in place.  A link is
// deleted as a file (its target is left alone).  Returns the number of files
// deleted in the mask's own folder.  A path (file or folder, as the walk forms
// it) for which `keep` answers true is neither deleted nor entered.
int DeleteFolderTree(const std::string& mask,
                     const std::function<bool(const std::string& path)>& keep = {});

// Reports a failed copy: a fixed (translated) text and its subject.
using FolderLog = std::function<void(const std::string& text, const std::string& subject)>;

// Copies every matching file (not folder) of the mask's folder into
// `destFolder`, replacing files of the same name.  Returns the number of files
// tried, failed ones included; each failure goes to `log` when given.
int CopyFolderFiles(const std::string& sourceMask, const std::string& destFolder,
                    const FolderLog& log = {});

// ---------------------------------------------------------------------------
// Per-user debug values

// The integer `name` under the per-user key
// "\Software\Kestrane\QuorvelPro\Debug"; 0 when the key or the value is
// missing or not a number.  The key is never created.
int ReadDebugSetting(std::string_view name);

// ---------------------------------------------------------------------------
// HTML

// "&" -> "&amp;", "<" -> "&lt;", ">" -> "&gt;".
std::string HtmlEscape(std::string_view text);

// A text taken from stored RTF, made ready for HTML: first every RTF byte
// escape \'xx becomes its byte (with a blank put in front when a control word
// stands directly before it, so that the word stays delimited); then "&",
// "<", ">", '"', byte 169 and byte 174 become "&amp;", "&lt;", "&gt;",
// "&quot;", "&#169;" and "&reg;".  Decoding first means an escaped "<" can
// never reach the page raw.  A \' not followed by two hex digits stays as it is.
std::string HtmlEncodeRtfText(std::string_view text);

// 0-9 for "0"-"9", 10-15 for "a"-"f" and "A"-"F", 63 for anything else.
int HexDigitValue(char c);

}  // namespace qv
