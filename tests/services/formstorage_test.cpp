/*
 * Saves a few bound variables to an INI file in a temporary folder, restores them, and compares
 * both the file's bytes and the variables. Bind ties a State to a storage by reference, so the
 * State has to live as long as the storage is used. The values it holds at that moment become the
 * design values, which a restore falls back on when nothing is stored.
 */
#include "services/formstorage.h"

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "tests/platform/tempfolder.h"

namespace qv {
namespace {

using testing::ScopedEnv;
using testing::Slurp;
using testing::TempFolder;

constexpr char kKey[] = "Software\\Kestrane\\QuorvelPro\\Test";

// The window state a storage is bound to.
struct State {
  bool checked = false;
  int index = 1;
  TColor color = clRed;
  std::string text = "design";
  TStringList items;
  TFormPlacement placement{10, 20, 300, 200, false};
};

class FormStorageTest : public ::testing::Test {
 protected:
  FormStorageTest() : config_("XDG_CONFIG_HOME", home_.Path()) {}

  void Bind(TFormStorage& storage, State& s) {
    storage.AddBool("Box_Checked", s.checked);
    storage.AddInteger("Radio_ItemIndex", s.index);
    storage.AddColor("Colour_SelectionColor", s.color);
    storage.AddText("Edit_Text", s.text);
    storage.AddStrings("List_Items", s.items);
    storage.BindPlacement([&s] { return s.placement; },
                          [&s](const TFormPlacement& p) { s.placement = p; });
  }
  std::string Ini() const { return Slurp(TRegistry::UserSettingsFile()); }

  // Declared before config_, which needs its path; in reverse, config_ ends before the folder
  // does.
  TempFolder home_;
  ScopedEnv config_;
};

TEST_F(FormStorageTest, SavesTheDocumentedLayout) {
  State s;
  s.checked = true;
  s.index = 0;
  // Read as a signed 32-bit number this is -2147483648 + 24 = -2147483624.
  s.color = 0x80000018;  // a system colour: stored negative
  s.text = "  bytes \xE9";
  s.items.Add("One");
  s.items.Add("Two");
  TFormStorage storage(kKey);
  Bind(storage, s);
  storage.SaveFormPlacement();
  // The placement comes first, then the properties in the order of Bind. The list has a section of
  // its own, and the quotes around Edit_Text keep its leading blanks.
  EXPECT_EQ(Ini(),
            "[Software\\Kestrane\\QuorvelPro\\Test]\r\n"
            "Left=10\r\nTop=20\r\nWidth=300\r\nHeight=200\r\nMaximized=False\r\n"
            "Box_Checked=True\r\nRadio_ItemIndex=0\r\nColour_SelectionColor=-2147483624\r\n"
            "Edit_Text=\"  bytes \xE9\"\r\n"
            "\r\n[Software\\Kestrane\\QuorvelPro\\Test\\List_Items]\r\n"
            "Item0=One\r\nItem1=Two\r\nCount=2\r\n");
}

TEST_F(FormStorageTest, RoundTripsAndShortensLists) {
  State saved;
  saved.checked = true;
  saved.index = 2;
  saved.color = 0x00E1FFFF;
  saved.text = "typed";
  for (const char* item : {"a", "b", "c"}) saved.items.Add(item);
  saved.placement = {1, 2, 3, 4, true};
  TFormStorage out(kKey);
  Bind(out, saved);
  out.SaveFormPlacement();
  // Removes c, so the second save has to delete Item2 and not just lower Count to 2.
  saved.items.Delete(2);
  out.SaveFormPlacement();  // a shorter list leaves no stale entry

  State restored;
  restored.items.Add("design entry");
  TFormStorage in(kKey);
  Bind(in, restored);
  int hookRuns = 0;
  in.OnRestorePlacement = [&] {
    ++hookRuns;
    EXPECT_EQ(restored.text, "typed");  // after the properties
  };
  in.RestoreFormPlacement();
  EXPECT_EQ(hookRuns, 1);
  EXPECT_TRUE(restored.checked);
  EXPECT_EQ(restored.index, 2);
  EXPECT_EQ(restored.color, 0x00E1FFFFu);
  EXPECT_EQ(restored.items.Text(), "a\r\nb\r\n");
  EXPECT_TRUE(restored.placement.Maximized);
  EXPECT_EQ(restored.placement.Width, 3);
  EXPECT_EQ(Ini().find("Item2"), std::string::npos);
}

TEST_F(FormStorageTest, MissingValuesGiveTheDesignValuesAndMalformedOnesChangeNothing) {
  State s;
  s.items.Add("design entry");
  {
    TFormStorage storage(kKey);
    Bind(storage, s);
    bool hookRan = false;
    storage.OnRestorePlacement = [&] { hookRan = true; };
    storage.RestoreFormPlacement();  // no key at all: the hook still runs
    EXPECT_TRUE(hookRan);
  }
  TRegistry reg;
  // Writes to the key directly, to store texts that do not fit the types of the bound variables.
  ASSERT_TRUE(reg.OpenKey(std::string("\\") + kKey, true));
  reg.WriteString("Box_Checked", "maybe");
  reg.WriteString("Radio_ItemIndex", "two");
  reg.WriteString("Colour_SelectionColor", "");
  reg.WriteString("Width", "wide");
  TFormStorage storage(kKey);
  Bind(storage, s);
  storage.RestoreFormPlacement();
  // Text and items have no stored value, so the second restore brings back what they held at Bind,
  // not what they held just before the call.
  s.text = "changed, never stored";  // reverts to the design value
  s.items.Add("unstored entry");
  storage.RestoreFormPlacement();
  EXPECT_FALSE(s.checked);
  EXPECT_EQ(s.index, 1);
  EXPECT_EQ(s.color, clRed);
  EXPECT_EQ(s.text, "design");
  EXPECT_EQ(s.items.Text(), "design entry\r\n");
  EXPECT_EQ(s.placement.Width, 300);

  // Other spellings of a check state that a hand-edited file may hold.
  for (auto [stored, expected] : {std::pair{"true", true}, {"0", false}, {"1", true}}) {
    // The expected state flips with each spelling, from false to true to false to true, so a
    // spelling that is ignored fails the test.
    reg.WriteString("Box_Checked", stored);
    storage.RestoreFormPlacement();
    EXPECT_EQ(s.checked, expected) << stored;
  }
}

TEST_F(FormStorageTest, AFailedValueDoesNotStopTheOthers) {
  State s;
  s.text = "two\r\nlines";  // an INI line cannot hold it
  s.index = 7;
  TFormStorage storage(kKey);
  Bind(storage, s);
  bool hookRan = false;
  storage.OnSavePlacement = [&] {
    hookRan = true;
    storage.WriteInteger("HookValue", 5);
  };
  // The error is held back until the rest is done: the index bound before the text, the list bound
  // after it and the hook's value are all stored, and only then does the exception leave.
  EXPECT_THROW(storage.SaveFormPlacement(), ERegistryException);
  EXPECT_TRUE(hookRan);
  EXPECT_EQ(storage.ReadInteger("Radio_ItemIndex", 0), 7);
  EXPECT_EQ(storage.ReadInteger("HookValue", 0), 5);
  // The list is empty, yet reading it must give a value.
  EXPECT_TRUE(storage.ReadStrings("List_Items").has_value());  // written after the failure
  EXPECT_FALSE(storage.ValueExists("Edit_Text"));
}

}  // namespace
}  // namespace qv
