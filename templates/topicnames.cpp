// Names of the current topic (unit, namespace, class), where a member that a
// class only inherits is named after the class that declares it; the unit
// symbol cache; the clean-up of tag values written in rich text.
#include <algorithm>

#include "model/vclhierarchy.h"
#include "model/misc.h"
#include "model/topicwords.h"
#include "platform/collation.h"
#include "platform/i18n.h"
#include "platform/textutil.h"
#include "templates/helptemplate.h"

namespace qv {

namespace {

bool IsTrue(std::string_view value) { return SameText(value, "true"); }

}  // namespace

// An inherited topic gets no unit name, even if the caller passes one. Otherwise the given name
// wins, and the topic's own unit steps in for members of the globals node.
std::string THelpTemplate::TopicUnitName(const std::string& unitName) const {
  if (CurrentTopic != nullptr && CurrentTopic->Inherited) return {};
  if (!unitName.empty()) return unitName;
  if (CurrentTopic != nullptr && CurrentClass != nullptr && IsGlobalsWord(CurrentClass->Text()))
    return CurrentTopic->UnitName;
  return {};
}

// Climbs from the parent of the class in the hierarchy and compares the name with the nodes two
// levels below each ancestor, letter case ignored. An empty name or a class without a hierarchy
// node counts as not declared.
bool THelpTemplate::NotDeclaredInAncestors(const std::string& name) const {
  if (name.empty()) return true;
  const TSection* classTopic = OwnRecord(CurrentClass);
  if (classTopic == nullptr || classTopic->HierarchyNode == nullptr) return true;
  int depth = 0;
  // The depth limit ends the climb even if the parent chain does not.
  for (const TTreeNode* ancestor = classTopic->HierarchyNode->Parent();
       ancestor != nullptr && depth < kMaxAncestorDepth; ancestor = ancestor->Parent(), ++depth) {
    for (const TTreeNode* child = ancestor->getFirstChild(); child != nullptr;
         child = child->getNextSibling())
      for (const TTreeNode* grand = child->getFirstChild(); grand != nullptr;
           grand = grand->getNextSibling())
        if (AnsiSameText(grand->Text(), name)) return false;
  }
  return true;
}

std::string THelpTemplate::TopicNamespace(const std::string& ns) const {
  const bool inherited = CurrentTopic != nullptr && CurrentTopic->Inherited;
  // Comes before the search for the declaring class: if no ancestor has the member, the namespace
  // is empty and the given one is not used. With no current member the name is empty, which leads
  // here too.
  if (inherited && OwnRecord(CurrentClass) != nullptr &&
      NotDeclaredInAncestors(CurrentMember != nullptr ? CurrentMember->Text() : std::string()))
    return {};
  if (inherited) {
    // If no declaring class is found, control falls through to the given namespace.
    if (TTreeNode* declaring = ClassHierarchy.FindDeclaringClass(CurrentTopic)) {
      const TSection* rec = NodeSection(declaring);
      return rec != nullptr ? rec->Namespace : std::string();
    }
  }
  if (!ns.empty()) return ns;
  if (CurrentTopic != nullptr && CurrentClass != nullptr && IsGlobalsWord(CurrentClass->Text()) &&
      !CurrentTopic->Namespace.empty())
    return CurrentTopic->Namespace;
  return {};
}

// For an inherited topic the declaring class names it, whatever node was passed, and Link has no
// effect there. If none is found, IfDeclared asks for an empty result without a message; otherwise
// the passed class is used and the failure logged.
std::string THelpTemplate::TopicClassName(TTreeNode* classNode, const sPageOptions& options) const {
  if (CurrentTopic != nullptr && CurrentTopic->Inherited) {
    if (TTreeNode* declaring = ClassHierarchy.FindDeclaringClass(CurrentTopic))
      return declaring->Text();
    if (const TTreeNode* member = CurrentTopic->HierarchyNode) {
      if (options.IfDeclared) return {};
      TemplateLog(_("No inherited parent found for "),
                  classNode != nullptr ? classNode->Text() + "." + member->Text() : member->Text());
      return classNode != nullptr ? classNode->Text() : CurrentClassName;
    }
    TemplateLog(_("No inherited parent found for ??"), "");
    return classNode != nullptr ? classNode->Text() + ".:XX:" : std::string();
  }
  const std::string& name = classNode != nullptr ? classNode->Text() : CurrentClassName;
  return IsTrue(options.Link) ? PageName(name) : name;
}

// Finds or creates the list for a unit. UnitGroups owns the lists and the index holds plain
// pointers to them; each list has its own heap block, so the pointers stay valid when the vector
// grows or is sorted.
TSectionList& THelpTemplate::UnitEntry(const std::string& unit) {
  // A reference into the index: a new unit starts as null, and the assignment below fills the
  // index itself.
  TSectionList*& entry = unitIndex_[unit];
  if (entry == nullptr) {
    UnitGroups.push_back(std::make_unique<TSectionList>());
    entry = UnitGroups.back().get();
  }
  return *entry;
}

void THelpTemplate::CacheUnitSymbol(TSection* topic, bool isClass, TTreeNode* node) {
  if (topic == nullptr || topic->UnitName.empty()) return;
  TSectionList& entry = UnitEntry(topic->UnitName);
  (isClass ? entry.Types : entry.Routines).push_back(topic);
  // emplace keeps the first node if the same topic is cached again, although the topic is then
  // listed twice.
  if (node != nullptr) symbolNodes_.emplace(topic, node);
}

void THelpTemplate::CacheUnitVariable(TSection* topic) {
  if (topic == nullptr || topic->UnitName.empty()) return;
  UnitEntry(topic->UnitName).Variables.push_back(topic);
}

void THelpTemplate::SortUnitGroups() {
  // Moves just the owning pointers. Units that compare equal keep the order in which they were
  // first cached.
  std::stable_sort(
      UnitGroups.begin(), UnitGroups.end(),
      [](const std::unique_ptr<TSectionList>& a, const std::unique_ptr<TSectionList>& b) {
        return AnsiCompareText(UnitNameOf(*a), UnitNameOf(*b)) < 0;
      });
}

// Topics are filed under their unit name, so the first one found can stand for the unit. An entry
// without topics gives null, and UnitNameOf an empty name.
const TSection* UnitRepresentative(const TSectionList& entry) {
  for (const std::vector<TSection*>* list : {&entry.Types, &entry.Routines, &entry.Variables})
    if (!list->empty()) return list->front();
  return nullptr;
}

std::string UnitNameOf(const TSectionList& entry) {
  const TSection* topic = UnitRepresentative(entry);
  return topic != nullptr ? topic->UnitName : std::string();
}

// Null for a topic never cached, cached without a node, or cached as a variable, since
// CacheUnitVariable stores no node.
TTreeNode* THelpTemplate::CachedNode(const TSection* topic) const {
  auto it = symbolNodes_.find(topic);
  return it != symbolNodes_.end() ? it->second : nullptr;
}

std::string THelpTemplate::PageName(std::string_view name) const {
  // A blank and the characters a link target may not hold as they stand
  // ("operator <", "operator[]", "operator%" of C++) get letters: the page
  // and its links then need no escaping.
  std::string page;
  for (const char c : EncodeFileName(name)) {
    switch (c) {
      case ' ':
        page += '_';
        break;
      case '[':
        page += "_LB_";
        break;
      case ']':
        page += "_RB_";
        break;
      case '%':
        page += "_PC_";
        break;
      case '|':
        page += "_OR_";
        break;
      case '^':
        page += "_XOR_";
        break;
      case '"':
        page += "_QT_";
        break;
      case '`':
        page += "_BQ_";
        break;
      default:
        page += c;
    }
  }
  std::string ending;
  // The ending is set aside so that a number goes in front of it. A name that is just ".htm" is
  // not treated as an ending.
  if (page.size() > 4 && SameText(std::string_view(page).substr(page.size() - 4), ".htm")) {
    ending = page.substr(page.size() - 4);
    page.resize(page.size() - 4);
  }
  // Names that differ just in letter case would share one file where file names ignore case, so
  // each spelling under the lower-case key gets its own page. If "Foo" came first it stays "Foo",
  // and "foo" becomes "foo_2". The numbers follow the order of calls, and the list grows although
  // the method is const.
  std::vector<std::string>& spellings = pageSpellings_[AnsiLowerCase(page)];
  std::size_t index = 0;
  while (index < spellings.size() && spellings[index] != page) ++index;
  if (index == spellings.size()) spellings.push_back(page);
  if (index > 0) {
    page += '_';
    page += std::to_string(index + 1);
  }
  return page + ending;
}

// Drops rich-text control words and turns a doubled backslash into one: "\b Bold" gives "Bold".
std::string CleanTokenValue(const std::string& text) {
  if (text.empty()) return text;
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '\\') {
      out += text[i++];
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '\\') {
      out += '\\';
      i += 2;
      continue;
    }
    std::size_t k = i + 1;
    while (k < text.size() && text[k] != ' ' && text[k] != '}') ++k;
    // The blank or "}" that ends the control word goes with it; a control word that runs to the
    // end of the text takes the rest.
    i = k < text.size() ? k + 1 : k;
  }
  while (out.size() > 1 && IsTrimmedByte(out.back())) out.pop_back();
  // Follows the trimming, so a "<P>" with blanks behind it is found, while blanks in front of it
  // remain.
  if (out.ends_with("<P>")) out.erase(out.size() - 3);
  return out;
}

}  // namespace qv
