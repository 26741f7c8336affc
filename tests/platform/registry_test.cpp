/*
 * Tests TRegistry on its two stores: machine keys are read from a Wine system.reg file and cannot
 * be changed, while user keys live in an INI file below XDG_CONFIG_HOME. The fixture points
 * XDG_CONFIG_HOME and WINEPREFIX into a fresh temporary folder, so each test starts without stored
 * settings. A test opens a key first and then reads or writes values in it. Strings with a drive
 * path are turned into paths below dosdevices if the prefix has that drive.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files.h"
#include "tests/platform/tempfolder.h"

namespace qv {
namespace {

using testing::ScopedEnv;
using testing::Slurp;
using testing::TempFolder;

const std::string kFixtures = QV_FIXTURES_DIR "/platform/";

// A per-user store and a Wine prefix of our own: drive_c with an installed
// compiler, dosdevices/c: pointing at it, and no system.reg until a test copies one.
class RegistryTest : public ::testing::Test {
 protected:
  RegistryTest()
      : config_("XDG_CONFIG_HOME", home_ / "config"), prefix_("WINEPREFIX", home_ / "wine") {
    // The folders are in lower case and the program in upper case on purpose, unlike the spellings
    // used to look them up, so that finding the file depends on matching without regard to case.
    home_.Write("wine/drive_c/program files/borland/delphi7/help/tools/HCRTF.EXE", "MZ");
    std::filesystem::create_directories(home_ / "wine/dosdevices");
    // The link target is relative to dosdevices, so ../drive_c means wine/drive_c.
    std::filesystem::create_directory_symlink("../drive_c", home_ / "wine/dosdevices/c:");
  }
  std::string Prefix() const { return home_ / "wine"; }
  void InstallSystemReg(const std::string& fixture) {
    std::filesystem::copy_file(kFixtures + fixture, Prefix() + "/system.reg",
                               std::filesystem::copy_options::overwrite_existing);
  }

  // Must stay ahead of the two ScopedEnv members: members are initialised in order of declaration,
  // and both take their value from this folder's path. On destruction the order is reversed, so
  // the folder goes last.
  TempFolder home_;
  ScopedEnv config_;
  ScopedEnv prefix_;
};

TEST_F(RegistryTest, MachineRootDirDirectAndBelowWow6432Node) {
  struct Case {
    const char* fixture;
    const char* rootDir;  // below the prefix
  };
  const Case cases[] = {
      {"system.reg", "/dosdevices/c:/Program Files/Borland/Delphi7/"},
      {"system_wow.reg", "/dosdevices/c:/Program Files (x86)/Borland/Delphi7/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    InstallSystemReg(c.fixture);
    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\SOFTWARE\\Borland\\Delphi\\7.0"));
    std::string root = reg.ReadString("RootDir");
    EXPECT_EQ(root, Prefix() + c.rootDir);
    reg.CloseKey();
    EXPECT_FALSE(reg.OpenKey("\\SOFTWARE\\Borland\\Delphi\\6.0", false));
  }
  // The installed compiler is found the way the generator looks for it.
  InstallSystemReg("system.reg");
  TRegistry reg(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\SOFTWARE\\Borland\\Delphi\\7.0"));
  // The joined path mixes both separators and differs in case from the file on disk, so FileExists
  // has to cope with both.
  EXPECT_TRUE(FileExists(reg.ReadString("RootDir") + "\\Help\\Tools\\hcrtf.exe"));
}

TEST_F(RegistryTest, MachineValuesKeysAndEscapes) {
  InstallSystemReg("system.reg");
  TRegistry reg(HKEY_LOCAL_MACHINE);
  EXPECT_TRUE(reg.KeyExists("software\\BORLAND"));
  ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Borland"));
  EXPECT_EQ(reg.GetKeyNames(), std::vector<std::string>{"Delphi"});
  ASSERT_TRUE(reg.OpenKey("Delphi\\7.0", false));  // relative to the open key
  EXPECT_EQ(reg.CurrentPath(), "Software\\Borland\\Delphi\\7.0");
  EXPECT_EQ(reg.ReadString("productname"), "Delphi \"Seven\" Studio");
  // The empty name stands for the key's default value.
  EXPECT_EQ(reg.ReadString(""), "default value");
  EXPECT_EQ(reg.ReadInteger("Version"), 10);
  // Wrong types and missing values are treated differently: a number read as a string throws, a
  // missing string is just empty, and a missing integer throws unless the caller passes a default.
  EXPECT_THROW(reg.ReadString("Version"), ERegistryException);
  EXPECT_EQ(reg.ReadString("Missing"), "");
  EXPECT_THROW(reg.ReadInteger("Missing"), ERegistryException);
  EXPECT_EQ(reg.ReadInteger("Missing", 5), 5);
  // Machine keys refuse changes even when opened with OpenKey instead of OpenKeyReadOnly. Writing
  // throws, while deleting only returns false.
  EXPECT_THROW(reg.WriteString("RootDir", "x"), ERegistryException);
  EXPECT_FALSE(reg.DeleteValue("RootDir"));

  ASSERT_TRUE(reg.OpenKeyReadOnly("\\SOFTWARE\\Classes\\MIME\\Database\\Rfc1766"));
  // The names are not sorted, as 040C follows 0809; the lookup below finds it in lower case.
  EXPECT_EQ(reg.GetValueNames(), (std::vector<std::string>{"0407", "0809", "040C"}));
  EXPECT_EQ(reg.ReadString("040c"),
            "fr;Fran\xe7"
            "ais (France)");

  // Found below Wow6432Node; a drive without dosdevices stays as written.
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Borland\\C++Builder\\6.0"));
  EXPECT_EQ(reg.ReadString("RootDir"), "D:\\CBuilder6\\");
  EXPECT_EQ(reg.ReadString("Expand"), "%ProgramFiles%\\Borland");
  EXPECT_EQ(reg.ReadString("After"), "still parsed");  // after a continued hex value
  EXPECT_TRUE(reg.ValueExists("Binary"));

  // No file: every machine key is missing.
  std::filesystem::remove(Prefix() + "/system.reg");
  // reg was used while the file still existed, so it must notice the removal and not answer from
  // what it read before.
  EXPECT_FALSE(reg.KeyExists("\\Software\\Borland"));
  EXPECT_FALSE(reg.OpenKeyReadOnly("\\Software\\Borland\\Delphi\\7.0"));
}

// Stored strings are Windows-1252: escaped units and UTF-8 bytes alike fold to
// it, a character outside it (a surrogate pair too) to one "?".
TEST_F(RegistryTest, MachineTextsFoldToWindows1252) {
  InstallSystemReg("system_escapes.reg");
  TRegistry reg(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Caf\xE9"));
  struct Case {
    const char* name;
    const char* want;
  };
  // The euro sign has a place in Windows-1252, at 0x80. The two question marks of "Han" stand for
  // two characters, whereas the surrogate pair is two units but one character and leaves a single
  // "?" between the brackets. The last case looks up a value whose own name is accented.
  const Case cases[] = {
      {"Escaped", "Dir\\Caf\xE9"},
      {"Raw", "Dir\\Caf\xE9"},
      {"Euro", "\x80"},
      {"Han", "??"},
      {"Pair", "<?>"},
      {"Wide", "C\xE9"},
      {"Caf\xE9", "named"},
  };
  for (const Case& c : cases) EXPECT_EQ(reg.ReadString(c.name), c.want) << c.name;
}

TEST_F(RegistryTest, MachineFileNamedBySetting) {
  // Without a root argument TRegistry works on the user store. The setting written there takes
  // precedence over the system.reg of the Wine prefix when machine keys are read.
  TRegistry user;
  ASSERT_TRUE(user.OpenKey("\\Software\\Kestrane\\QuorvelPro\\Wine", true));
  user.WriteString("SystemReg", kFixtures + "system_wow.reg");
  EXPECT_EQ(TRegistry::MachineRegistryFile(), kFixtures + "system_wow.reg");
  TRegistry reg(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Borland\\Delphi\\7.0"));
  // The fixtures folder has no dosdevices, so the path stays as stored.
  EXPECT_EQ(reg.ReadString("RootDir"), "C:\\Program Files (x86)\\Borland\\Delphi7\\");
}

TEST_F(RegistryTest, UserKeysRoundTripThroughIniFile) {
  const std::string file = home_ / "config/Kestrane/QuorvelPro.ini";
  EXPECT_EQ(TRegistry::UserSettingsFile(), file);
  {
    TRegistry reg;
    // Nothing is stored yet, and false as second argument means the key is not created.
    EXPECT_FALSE(reg.OpenKey("\\Software\\Kestrane\\QuorvelPro", false));
    ASSERT_TRUE(reg.OpenKey("\\Software\\Kestrane\\QuorvelPro", true));
    reg.WriteString("StayOnTop_Checked", "True");
    reg.WriteString("OpenDialog_InitialDir", "C:\\Lib\\Caf\xe9");
    // Without a leading backslash the name is relative to the open key, so the two values below
    // end up in the section for QuorvelPro\Debug.
    ASSERT_TRUE(reg.OpenKey("Debug", true));
    reg.WriteInteger("Compiler", 1);
    reg.WriteBool("Verbose", false);
  }
  // Each key becomes one section named by its full path without the leading backslash, and false
  // is stored as 0.
  EXPECT_EQ(Slurp(file),
            "[Software\\Kestrane\\QuorvelPro]\r\nStayOnTop_Checked=True\r\nOpenDialog_InitialDir=C:"
            "\\Lib\\Caf\xe9\r\n"
            "\r\n[Software\\Kestrane\\QuorvelPro\\Debug]\r\nCompiler=1\r\nVerbose=0\r\n");

  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\software\\kestrane\\quorvelpro"));
  EXPECT_EQ(reg.ReadString("stayontop_checked"), "True");
  EXPECT_EQ(reg.ReadString("OpenDialog_InitialDir"), "C:\\Lib\\Caf\xe9");
  // Sections are flat in the INI file, so the subkey has to be derived from a section name that
  // extends the open key's path.
  EXPECT_EQ(reg.GetKeyNames(), std::vector<std::string>{"Debug"});
  // "True" is text and not an integer, and no default is given.
  EXPECT_THROW(reg.ReadInteger("StayOnTop_Checked"), ERegistryException);
  EXPECT_FALSE(reg.TryReadString("Missing").has_value());
  EXPECT_THROW(reg.WriteString("x", "y"), ERegistryException);  // read-only
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Kestrane\\QuorvelPro\\Debug"));
  EXPECT_EQ(reg.ReadInteger("Compiler"), 1);
  EXPECT_FALSE(reg.ReadBool("Verbose"));

  // Two objects writing in turn lose nothing.
  TRegistry a, b;
  ASSERT_TRUE(a.OpenKey("\\Software\\Kestrane\\QuorvelPro\\Find", true));
  ASSERT_TRUE(b.OpenKey("\\Software\\Kestrane\\QuorvelPro\\FileList", true));
  a.WriteString("Text", "one");
  b.WriteString("Text", "two");
  // a writes again after b did; saving from an older copy would drop b's FileList key. Both keys
  // use the value name Text, which must not mix them up.
  a.WriteString("More", "three");
  EXPECT_EQ(b.GetValueNames(), std::vector<std::string>{"Text"});
  EXPECT_EQ(a.GetValueNames(), (std::vector<std::string>{"Text", "More"}));
  EXPECT_TRUE(a.DeleteValue("more"));
  EXPECT_FALSE(a.ValueExists("More"));

  // What an INI line cannot hold, and a failed write, raise and change nothing.
  std::string before = Slurp(file);
  EXPECT_THROW(a.WriteString("Lines", "one\r\ntwo"), ERegistryException);
  {
    // The second hook makes the data write fail. Unlike TIniFile, which keeps such a change
    // pending, the registry gives it up: after the hooks are gone, Text still reads "one".
    ScopedFileFaults faults({nullptr, [](const std::string&) { return true; }, nullptr});
    EXPECT_THROW(a.WriteString("Text", "changed"), ERegistryException);
  }
  EXPECT_EQ(Slurp(file), before);
  EXPECT_EQ(a.ReadString("Text"), "one");

  // Removes the key that a itself has open, by its absolute path; the sibling FileList must
  // remain.
  EXPECT_TRUE(a.DeleteKey("\\Software\\Kestrane\\QuorvelPro\\Find"));
  EXPECT_FALSE(a.KeyExists("\\Software\\Kestrane\\QuorvelPro\\Find"));
  EXPECT_TRUE(a.KeyExists("\\Software\\Kestrane\\QuorvelPro\\FileList"));
}

}  // namespace
}  // namespace qv
