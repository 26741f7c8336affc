// Looking nodes up by text: the name index of long sibling lists must give
// exactly what a scan from the first node gives, whatever changed the tree.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/collation.h"
#include "platform/treeview.h"

namespace qv {
namespace {

// The rule written out: the first exact match wins, else the last match
// ignoring letter case.
TTreeNode* Scan(TTreeNode* first, std::string_view text) {
  TTreeNode* caseless = nullptr;
  for (TTreeNode* n = first; n; n = n->getNextSibling()) {
    if (n->Text() == text) return n;
    if (AnsiSameText(n->Text(), text)) caseless = n;
  }
  return caseless;
}

TEST(TreeFind, ExactFirstElseLastCaseless) {
  TTreeView tv;
  // Short list (scanned) and long list (indexed) behave alike.
  for (int filler : {0, 40}) {
    SCOPED_TRACE(filler);
    tv.Items.Clear();
    TTreeNode* parent = tv.Items.AddChild(nullptr, "P");
    for (int i = 0; i < filler; ++i)
      tv.Items.AddChild(parent, std::string(1, 'n').append(std::to_string(i)));
    TTreeNode* lower = tv.Items.AddChild(parent, "tfoo");
    TTreeNode* exact1 = tv.Items.AddChild(parent, "TFoo");
    TTreeNode* exact2 = tv.Items.AddChild(parent, "TFoo");
    TTreeNode* upper = tv.Items.AddChild(parent, "TFOO");
    TTreeNode* accent = tv.Items.AddChild(parent, "\xC9t\xE9");  // Windows-1252 accents fold too
    EXPECT_EQ(parent->FindChild("TFoo"), exact1);
    EXPECT_EQ(parent->FindChild("tFOO"), upper);
    EXPECT_EQ(parent->FindChild("\xE9T\xC9"), accent);
    EXPECT_EQ(parent->FindChild("TFo"), nullptr);
    // From a node on: the siblings before it do not count.
    EXPECT_EQ(exact2->FindFromHere("TFoo"), exact2);
    EXPECT_EQ(upper->FindFromHere("TFoo"), upper);
    EXPECT_EQ(accent->FindFromHere("tfoo"), nullptr);
    EXPECT_EQ(lower->FindFromHere("tfoo"), lower);
    EXPECT_EQ(tv.Items.FindTopLevel("p"), parent);
    EXPECT_EQ(accent->FindChild("x"), nullptr);
  }
}

// Random changes of every kind, inside and outside an update bracket; after
// each one every look-up agrees with the scan.
TEST(TreeFind, IndexFoldsLongAndAccentedNamesAlike) {
  // Names longer than eight bytes, with 1252 letters in and after the first
  // eight; the list is long enough to be indexed.
  TTreeView tv;
  TTreeNode* parent = tv.Items.AddChild(nullptr, "p");
  for (int i = 0; i < 40; ++i) tv.Items.AddChild(parent, "Filler" + std::to_string(i));
  // (\337 is the byte 0xDF; an octal escape ends after three digits.)
  const char* kept[] = {"TLongClassName\xC4rger", "\xC9T\xC9WidgetFactory", "Stra\337eX",
                        "ABCDEFGHIJKLMNOPQ", "AZ@[`{az"};
  const char* asked[] = {"tlongclassname\xE4RGER", "\xE9t\xE9widgetfactory", "STRA\337Ex",
                         "abcdefghijklmnopq", "az@[`{AZ"};
  for (const char* k : kept) tv.Items.AddChild(parent, k);
  for (std::size_t i = 0; i < std::size(kept); ++i) {
    TTreeNode* n = parent->FindChild(asked[i]);
    ASSERT_NE(n, nullptr) << asked[i];
    EXPECT_EQ(n->Text(), kept[i]);
    EXPECT_EQ(parent->FindChild(std::string(asked[i]) + "x"), nullptr);
  }
  EXPECT_EQ(parent->FindChild("az`{`{AZ"), nullptr);  // '@' and '[' are no capitals
}

TEST(TreeFind, IndexFollowsEveryChange) {
  TTreeView tv;
  std::mt19937 rng(20240611);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const std::vector<std::string> names = {"Alpha", "alpha", "ALPHA", "Beta",     "beta",
                                          "Gamma", "x",     "X",     "\xC4rger", "\xE4RGER"};
  std::vector<TNodeRef> nodes;
  auto anyNode = [&]() -> TTreeNode* {
    for (int tries = 0; tries < 8 && !nodes.empty(); ++tries)
      if (TTreeNode* n =
              nodes[static_cast<std::size_t>(pick(static_cast<int>(nodes.size())))].get())
        return n;
    return nullptr;
  };
  TTreeNode* a = tv.Items.AddChild(nullptr, "A");
  TTreeNode* b = tv.Items.AddChild(nullptr, "B");
  auto parentOf = [&]() -> TTreeNode* {
    switch (pick(4)) {
      case 0:
        return nullptr;
      case 1:
        return a;
      case 2:
        return b;
      default:
        return anyNode();
    }
  };

  auto check = [&](int step) {
    std::vector<TTreeNode*> parents = {nullptr, a, b};
    if (TTreeNode* n = anyNode()) parents.push_back(n);
    for (TTreeNode* p : parents) {
      TTreeNode* first = p ? p->getFirstChild() : tv.Items.GetFirstNode();
      for (const std::string& name : names) {
        const TTreeNode* want = Scan(first, name);
        ASSERT_EQ(p ? p->FindChild(name) : tv.Items.FindTopLevel(name), want)
            << "step " << step << " " << name;
        const int count = p ? p->Count() : tv.Items.TopLevelCount();
        if (count > 1) {
          TTreeNode* from = p ? p->Item(pick(count)) : tv.Items.TopLevelItem(pick(count));
          ASSERT_EQ(from->FindFromHere(name), Scan(from, name))
              << "step " << step << " from " << from->Index();
        }
      }
    }
  };

  for (int step = 0; step < 1500; ++step) {
    if (step % 500 == 0) tv.Items.BeginUpdate();
    if (step % 500 == 250) tv.Items.EndUpdate();
    const std::string& name = names[static_cast<std::size_t>(pick(static_cast<int>(names.size())))];
    switch (pick(10)) {
      case 0:
      case 1:
      case 2:
        nodes.push_back(tv.Items.AddChild(parentOf(), name)->Ref());
        break;
      case 3:
        nodes.push_back(tv.Items.AddChildFirst(parentOf(), name)->Ref());
        break;
      case 4:
        if (TTreeNode* n = anyNode()) nodes.push_back(tv.Items.Insert(n, name)->Ref());
        break;
      case 5:
        if (TTreeNode* n = anyNode(); n && n != a && n != b && pick(3) == 0) n->Delete();
        break;
      case 6:
        if (TTreeNode* n = anyNode()) n->SetText(name);
        break;
      case 7:
        if (TTreeNode* n = anyNode(); n && n != a && n != b)
          n->MoveTo(parentOf(), static_cast<TNodeAttachMode>(pick(5)));
        break;
      case 8:
        if (TTreeNode* n = anyNode()) n->AlphaSort(pick(2) == 0);
        break;
      default:
        if (pick(50) == 0) tv.SetSortType(tv.SortType() == stNone ? stText : stNone);
        break;
    }
    check(step);
    if (HasFatalFailure()) return;
  }
  tv.Items.EndUpdate();
  EXPECT_GT(a->Count() + b->Count() + tv.Items.TopLevelCount(), 40) << "long lists were indexed";
}

}  // namespace
}  // namespace qv
