/*
 * Builds, classifies and takes apart the jump strings of topic links, and keeps a sorted list of
 * link texts with their jump strings. The form of a jump string is its only type tag:
 * MakeJumpTarget wraps a target in literals that GetJumpKind and DecodeJump look for again, so a
 * changed literal affects all three. The list keeps each jump string on the heap behind the base
 * list's object pointer, and the overridden operations create, replace and free it there. For the
 * clipboard, CopyJumpLinks flattens the entries into a byte block and PasteJumpLinks feeds a
 * decoded block back through AddJump.
 */
#include "model/jumplist.h"

#include <cstdint>

#include "model/tpcformat.h"
#include "platform/textutil.h"

namespace qv {

namespace {

constexpr std::string_view kFilePrefix = "!ExecFile(\"";
constexpr std::string_view kFileSuffix = "\")";
constexpr std::string_view kMailTo = "mailto:";
constexpr std::string_view kALink = "!Alink(";
constexpr std::string_view kALinkSuffix = ",1)";
// Stops before the closing parenthesis; GetJumpKind adds one character for it when it checks that
// this text ends the jump.
constexpr std::string_view kObjectALink = ".object,1";
constexpr std::string_view kPopup = "__POPUP__";

bool Contains(std::string_view s, std::string_view part) {
  return s.find(part) != std::string_view::npos;
}

// Lowest byte first, whatever the machine's own byte order: 258 gives the bytes 2, 1, 0, 0.
void PutU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFFu);
}

// Needs pos <= in.size(), or the unsigned subtraction would wrap and the check would pass.
// GetBytes needs the same, and both move pos only after a successful check, which keeps the rule
// true from one read to the next.
bool GetU32(std::string_view in, size_t& pos, std::uint32_t& v) {
  if (in.size() - pos < 4) return false;
  v = 0;
  for (int i = 0; i < 4; ++i)
    v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[pos + i])) << (8 * i);
  pos += 4;
  return true;
}

bool GetBytes(std::string_view in, size_t& pos, std::uint32_t n, std::string& out) {
  if (in.size() - pos < n) return false;
  out.assign(in.substr(pos, n));
  pos += n;
  return true;
}

}  // namespace

std::string MakeJumpTarget(int kind, std::string_view target) {
  std::string t(target);
  switch (kind) {
    case jkFile:
      return std::string(kFilePrefix) + t + std::string(kFileSuffix);
    case jkEmail:
      return std::string(kFilePrefix) + std::string(kMailTo) + t + std::string(kFileSuffix);
    case jkALink:
      return std::string(kALink) + t + std::string(kALinkSuffix);
    case jkPopup:
      return std::string(kPopup) + t;
    default:
      return t;
  }
}

int GetJumpKind(std::string_view jump) {
  if (jump.starts_with(kPopup)) return jkPopup;
  if (Contains(jump, kFilePrefix)) return Contains(jump, kMailTo) ? jkEmail : jkFile;
  // "!Alink(TFoo.object,1)" also contains "!Alink(" and a dot, so this test has to come before
  // those two. Here obj is 11, and 11 + 9 + 1 equals the length 21.
  size_t obj = jump.find(kObjectALink);
  if (obj != std::string_view::npos && obj + kObjectALink.size() + 1 == jump.size())
    return jkObjectALink;
  if (Contains(jump, kALink)) return jkALink;
  if (Contains(jump, ".")) return jkTopicPath;
  return jkTopic;
}

void DecodeJump(std::string_view jump, const TTopicNamesLookup& lookup, std::string& unit,
                std::string& target, std::string& member) {
  std::string_view t = jump;
  // The pop-up prefix comes off first and the rest is read like any other jump, so "__POPUP__A.B"
  // is looked up as "A.B".
  if (t.starts_with(kPopup)) t.remove_prefix(kPopup.size());
  if (t.starts_with(kFilePrefix)) {
    t.remove_prefix(kFilePrefix.size());
    if (t.ends_with(kFileSuffix)) t.remove_suffix(kFileSuffix.size());
    if (t.starts_with(kMailTo)) t.remove_prefix(kMailTo.size());
    target.assign(t);
    return;
  }
  if (t.starts_with(kALink)) {
    t.remove_prefix(kALink.size());
    target.assign(t);
    return;
  }
  target.assign(t);
  if (!lookup) return;
  // The lookup writes to locals because its path argument is target itself, which must not change
  // while the lookup reads it.
  std::string u, c, m;
  if (lookup(target, u, c, m)) {
    unit = std::move(u);
    target = std::move(c);
    member = std::move(m);
  }
}

std::string EncodeJumpLinksBlock(const std::vector<TJumpLink>& links) {
  std::string out;
  PutU32(out, static_cast<std::uint32_t>(links.size()));
  for (const auto& [text, jump] : links) {
    PutU32(out, static_cast<std::uint32_t>(text.size()));
    out += text;
    PutU32(out, static_cast<std::uint32_t>(jump.size()));
    out += jump;
  }
  return out;
}

std::vector<TJumpLink> DecodeJumpLinksBlock(std::string_view block) {
  std::vector<TJumpLink> links;
  size_t pos = 0;
  std::uint32_t count = 0;
  if (!GetU32(block, pos, count)) return links;
  // The count only bounds the loop and reserves nothing, so a huge count in a short block costs no
  // memory.
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t len = 0;
    TJumpLink link;
    if (!GetU32(block, pos, len) || !GetBytes(block, pos, len, link.first)) break;
    if (!GetU32(block, pos, len) || !GetBytes(block, pos, len, link.second)) break;
    links.push_back(std::move(link));
  }
  return links;
}

// ---- TJumpList -------------------------------------------------------------

TJumpList::TJumpList() { SetSorted(true); }

// The base destructor can no longer reach this class's Clear, so the owned strings have to be
// freed here.
TJumpList::~TJumpList() { TJumpList::Clear(); }

std::string* TJumpList::Jump(int index) const { return ObjectAs<std::string>(index); }

int TJumpList::AddJump(const std::string& text, const std::string& jump) {
  // The base version is called by name; the override would first create an empty string for a new
  // entry.
  int index = TStringList::AddObject(text, nullptr);
  if (std::string* j = Jump(index))
    *j = jump;
  else
    SetObject(index, new std::string(jump));
  return index;
}

int TJumpList::Add(const std::string& text) { return AddJump(Trim(text), std::string()); }

int TJumpList::AddObject(const std::string& text, void* /*object*/) {
  int index = TStringList::AddObject(text, nullptr);
  // An entry that already has a jump string keeps it here, whereas Add resets it to empty.
  if (Jump(index) == nullptr) SetObject(index, new std::string());
  return index;
}

void TJumpList::Insert(int index, const std::string& text) { InsertObject(index, text, nullptr); }

void TJumpList::InsertObject(int index, const std::string& text, void* /*object*/) {
  TStringList::InsertObject(index, text, nullptr);
  // Created only after the base insertion has returned, so an exception there cannot leak the
  // string.
  SetObject(index, new std::string());
}

void TJumpList::Delete(int index) {
  CheckIndex(index);
  delete Jump(index);
  // Cleared before the base call so that the entry never holds a pointer to a freed string.
  SetObject(index, nullptr);
  TStringList::Delete(index);
}

void TJumpList::Clear() {
  for (int i = 0; i < Count(); ++i) {
    delete Jump(i);
    SetObject(i, nullptr);
  }
  TStringList::Clear();
}

void TJumpList::AddJumps(const TJumpList& other) {
  // Keeps the loop from reading a list that it is changing at the same time.
  if (&other == this) return;
  for (int i = 0; i < other.Count(); ++i) AddJump(other.Strings(i), other.GetTarget(i));
}

void TJumpList::SetTarget(const std::string& jump, int index) {
  CheckIndex(index);
  if (std::string* j = Jump(index))
    *j = jump;
  else
    SetObject(index, new std::string(jump));
}

std::string TJumpList::GetTarget(int index) const {
  CheckIndex(index);
  const std::string* j = Jump(index);
  return j ? *j : std::string();
}

// The qv:: is needed because the member of the same name hides the free function.
int TJumpList::GetJumpKind(int index) const { return qv::GetJumpKind(GetTarget(index)); }

void TJumpList::DecodeJump(int index, const TTopicNamesLookup& lookup, std::string& unit,
                           std::string& target, std::string& member) const {
  qv::DecodeJump(GetTarget(index), lookup, unit, target, member);
}

void TJumpList::WriteJumpLinks(std::string& out) const {
  if (Count() == 0) return;
  out += TpcTokenText(TTpcToken::JumpLinks);
  out += '\n';
  for (int i = 0; i < Count(); ++i) {
    out += Strings(i);
    out += '\t';
    out += GetTarget(i);
    out += '\n';
  }
}

std::string TJumpList::CopyJumpLinks() const {
  std::vector<TJumpLink> links;
  links.reserve(static_cast<size_t>(Count()));
  for (int i = 0; i < Count(); ++i) links.emplace_back(Strings(i), GetTarget(i));
  return EncodeJumpLinksBlock(links);
}

int TJumpList::PasteJumpLinks(std::string_view block) {
  auto links = DecodeJumpLinksBlock(block);
  for (const auto& [text, jump] : links) AddJump(text, jump);
  // Counts the links read, including those that only replaced the jump string of an existing text.
  return static_cast<int>(links.size());
}

}  // namespace qv
