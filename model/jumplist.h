// Topic links.
//
// A link target is kept as a jump string whose form tells the kind of jump
// (t is the text entered for the target):
//   0  A-keyword jump to a class's object topic   "!Alink(" t ".object,1)"
//   1  open a file or web address                 "!ExecFile(\"" t "\")"
//   2  write an e-mail                            "!ExecFile(\"mailto:" t "\")"
//   3  a topic of the project by name             t (no ".")
//   4  a topic of the project by qualified path   t (with ".")
//   5  A-keyword jump into another help file      "!Alink(" t ",1)"
//   6  pop-up of a topic                          "__POPUP__" t
//
// TJumpList is a topic's list of links: link texts, sorted and compared
// without regard to letter case, each owning its jump string.  Its clipboard
// block ("Quorvel JumpLinks") is built and read here as bytes; app/ moves the
// bytes to and from the clipboard.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/stringlist.h"

namespace qv {

enum TJumpKind : int {
  jkObjectALink = 0,
  jkFile = 1,
  jkEmail = 2,
  jkTopic = 3,
  jkTopicPath = 4,
  jkALink = 5,
  jkPopup = 6,
};

// The jump string of `target` for kinds 1, 2, 5 and 6; the target unchanged
// for every other kind.
std::string MakeJumpTarget(int kind, std::string_view target);
// The kind of a jump string.
int GetJumpKind(std::string_view jump);

// Finds a qualified topic path in the topic index (letter case ignored) and
// gives the topic's unit, class and member names; false when it is not there.
using TTopicNamesLookup = std::function<bool(const std::string& path, std::string& unit,
                                             std::string& className, std::string& member)>;

// Splits a jump string: `target` := the jump without its pop-up, file, e-mail
// or A-keyword prefix (and the file suffix; an A-keyword keeps its ",1)").
// A plain topic target is looked up with `lookup` (when given): when found,
// unit, target and member get the topic's names; otherwise unit and member
// stay as they were.
void DecodeJump(std::string_view jump, const TTopicNamesLookup& lookup, std::string& unit,
                std::string& target, std::string& member);

using TJumpLink = std::pair<std::string, std::string>;  // link text, jump string

// The clipboard block: a 4-byte count, then per link a 4-byte length and the
// link text, a 4-byte length and the jump string (little-endian, no terminators).
std::string EncodeJumpLinksBlock(const std::vector<TJumpLink>& links);
// Reads the links of a block.  Reading stops at the end of the block: a record
// that would run past it, and every record after it, is left out; the count
// is never trusted beyond the data.
std::vector<TJumpLink> DecodeJumpLinksBlock(std::string_view block);

class TJumpList : public TStringList {
 public:
  TJumpList();
  ~TJumpList() override;

  // Adds the trimmed text with an empty jump string; a text already present
  // gets an empty jump string.  Returns the entry's index.
  int Add(const std::string& text) override;
  // Entries made through the base list's operations get an empty jump string;
  // `object` is not taken (it belongs to someone else).
  int AddObject(const std::string& text, void* object) override;
  void Insert(int index, const std::string& text) override;
  void InsertObject(int index, const std::string& text, void* object) override;
  void Delete(int index) override;
  void Clear() override;

  // Adds the text untrimmed with a copy of `jump`; a text already present has
  // its jump string replaced.  Returns the entry's index.
  int AddJump(const std::string& text, const std::string& jump);
  // Adds copies of every entry of `other`, in its order.
  void AddJumps(const TJumpList& other);
  void SetTarget(const std::string& jump, int index);
  std::string GetTarget(int index) const;
  int GetJumpKind(int index) const;
  void DecodeJump(int index, const TTopicNamesLookup& lookup, std::string& unit,
                  std::string& target, std::string& member) const;

  // Appends the "%JUMP_LINKS%" record: that line, then "text" TAB "jump" per
  // entry, each line ended by LF.  An empty list appends nothing.
  void WriteJumpLinks(std::string& out) const;
  // The whole list as a clipboard block.
  std::string CopyJumpLinks() const;
  // Adds the links of a clipboard block (AddJump each); returns how many.
  int PasteJumpLinks(std::string_view block);

 private:
  std::string* Jump(int index) const;
};

}  // namespace qv
