#include "platform/files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/stringlist.h"
#include "tests/platform/tempfolder.h"

namespace qv {
namespace {

using testing::ScopedEnv;
using testing::Slurp;
using testing::TempFolder;

TEST(PathNames, ExtractAndChange) {
  struct Case {
    const char* path;
    const char* filePath;
    const char* fileDir;
    const char* name;
    const char* ext;
  };
  const Case cases[] = {
      {"C:\\Lib\\Comps.tpc", "C:\\Lib\\", "C:\\Lib", "Comps.tpc", ".tpc"},
      {"/home/u/lib/a.b.pas", "/home/u/lib/", "/home/u/lib", "a.b.pas", ".pas"},
      {"C:\\Lib/mixed\\x", "C:\\Lib/mixed\\", "C:\\Lib/mixed", "x", ""},
      {"C:\\Comps.tpc", "C:\\", "C:\\", "Comps.tpc", ".tpc"},
      {"C:Comps", "C:", "C:", "Comps", ""},
      {"/top", "/", "/", "top", ""},
      {"dir.v2\\file", "dir.v2\\", "dir.v2", "file", ""},
      {"plain.txt", "", "", "plain.txt", ".txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ExtractFilePath(c.path), c.filePath);
    EXPECT_EQ(ExtractFileDir(c.path), c.fileDir);
    EXPECT_EQ(ExtractFileName(c.path), c.name);
    EXPECT_EQ(ExtractFileExt(c.path), c.ext);
  }
  EXPECT_EQ(ChangeFileExt("C:\\Lib\\Comps.tpc", ".ini"), "C:\\Lib\\Comps.ini");
  EXPECT_EQ(ChangeFileExt("dir.v2\\file", ".ini"), "dir.v2\\file.ini");
  EXPECT_EQ(ChangeFileExt("a.b.c", ""), "a.b");
  EXPECT_EQ(IncludeTrailingPathDelimiter("C:\\Lib"), "C:\\Lib\\");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/usr/lib"), "/usr/lib/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/usr/lib/"), "/usr/lib/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("Templates"), "Templates/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("C:\\Lib\\"), "C:\\Lib");
}

TEST(PathNames, WildcardMasks) {
  struct Case {
    const char* name;
    const char* mask;
    bool match;
  };
  const Case cases[] = {
      {"Unit1.PAS", "*.pas", true},
      {"unit1.pas", "UNIT?.PAS", true},
      {"unit12.pas", "unit?.pas", false},
      {"Makefile", "*.*", true},
      {"a.b.c", "*.*", true},
      {"readme", "*", true},
      {"readme", "*.", true},
      {"readme.txt", "*.", false},
      {"Main.htm", "main.htm", true},
      {"main.html", "*.htm", false},
      {"x.pas.bak", "*.pas", false},
      {"\xC9t\xE9.txt", "\xE9T\xC9*", true},
      {"abc", "a*c*", true},
      {"abd", "a*c", false},
      {"", "*", true},
      {"a", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " ~ " << c.mask;
  }
}

TEST(Files, ResolvesStoredPathsIgnoringCase) {
  TempFolder t;
  t.Write("Lib/Sub Dir/File.TXT", "x");
  t.Write("Lib/\xC3\x89t\xC3\xA9.txt", "utf8 name");  // "Été.txt" in UTF-8
  const std::string root = t.Path();
  struct Case {
    std::string stored;
    std::string native;
  };
  const Case cases[] = {
      {root + "/Lib/Sub Dir/File.TXT", root + "/Lib/Sub Dir/File.TXT"},
      {root + "\\lib\\sub dir\\file.txt", root + "/Lib/Sub Dir/File.TXT"},
      {root + "/LIB//SUB DIR/FILE.TXT", root + "/Lib/Sub Dir/File.TXT"},
      {root + "\\LIB\\", root + "/Lib/"},
      {root + "\\lib\\new\\Out.txt", root + "/Lib/new/Out.txt"},
      {root + "\\lib\\\xC9T\xC9.TXT", root + "/Lib/\xC3\x89t\xC3\xA9.txt"},  // 1252 name
      {"C:\\LIB\\sub dir\\file.txt", root + "/Lib/Sub Dir/File.TXT"},        // drive map below
  };
  SetDriveMapping('C', root);
  for (const auto& c : cases) EXPECT_EQ(ToNativePath(c.stored), c.native) << c.stored;
  ClearDriveMappings();

  // Without a mapping a drive goes through the Wine prefix when it has one, else to "/".
  TempFolder prefix;
  std::filesystem::create_directories(prefix / "drive_c/Lib");
  std::filesystem::create_directories(prefix / "dosdevices");
  std::filesystem::create_directory_symlink("../drive_c", prefix / "dosdevices/c:");
  {
    ScopedEnv env("WINEPREFIX", prefix.Path());
    EXPECT_EQ(ToNativePath("c:\\lib\\x.tpc"), prefix.Path() + "/dosdevices/c:/Lib/x.tpc");
    EXPECT_EQ(ToNativePath("D:\\QvNoSuchDir\\x.tpc"), "/QvNoSuchDir/x.tpc");
  }
  EXPECT_TRUE(FileExists(root + "\\LIB\\SUB DIR\\file.txt"));
  EXPECT_FALSE(FileExists(root + "\\LIB"));
  EXPECT_TRUE(DirectoryExists(root + "\\lib\\SUB DIR\\"));
}

// A stamp tells the kind of entry and changes with a replaced file, a new size
// or a new time; a change of the status alone shows only in StatusChanged.
TEST(Files, StampsTellWhatChanged) {
  TempFolder t;
  const std::string file = t.Write("a.txt", "abc");
  EXPECT_FALSE(FileStampOf(t / "missing").Exists());
  EXPECT_EQ(FileStampOf(t.Path()).Type, TFileStamp::Folder);
  EXPECT_EQ(FileStampOf("/dev/null").Type, TFileStamp::Other);
  const TFileStamp first = FileStampOf(file);
  EXPECT_EQ(first.Type, TFileStamp::File);
  EXPECT_EQ(first.Size, 3);
  EXPECT_EQ(FileStampOf(file), first);

  const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), past, 0), 0);
  const TFileStamp touched = FileStampOf(file);
  EXPECT_NE(touched, first);
  EXPECT_EQ(touched.Modified, (FileTime{1000000000, 0}));

  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  const TFileStamp chmodded = FileStampOf(file);
  EXPECT_EQ(chmodded, touched);

  const std::string other = t.Write("b.txt", "xyz");
  ASSERT_EQ(::utimensat(AT_FDCWD, other.c_str(), past, 0), 0);
  ASSERT_EQ(::rename(other.c_str(), file.c_str()), 0);  // same size and time, another file
  EXPECT_NE(FileStampOf(file), chmodded);
}

TEST(Files, FailedWriteLeavesOldFileIntact) {
  TempFolder t;
  const std::string target = t.Write("Project.tpc", "old contents");
  struct Case {
    const char* name;
    FileFaultHooks hooks;
  };
  auto always = [](const std::string&) { return true; };
  const Case cases[] = {
      {"open", {always, nullptr, nullptr}},
      {"write", {nullptr, always, nullptr}},
      {"rename", {nullptr, nullptr, always}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      ScopedFileFaults faults(c.hooks);
      EXPECT_FALSE(WriteFileBytes(t.Path() + "\\PROJECT.TPC", "new contents"));
      EXPECT_NE(LastFileError().find(target), std::string::npos) << LastFileError();
    }
    EXPECT_EQ(Slurp(target), "old contents");
    EXPECT_EQ(FindFiles(t.Path(), "*").size(), 1u) << "temporary file left behind";
  }

  // A read-only file is refused; a writable one keeps its permission bits.
  ASSERT_TRUE(SetFileReadOnly(target, true));
  EXPECT_TRUE(FileIsReadOnly(target));
  EXPECT_FALSE(WriteFileBytes(target, "new contents"));
  EXPECT_EQ(Slurp(target), "old contents");
  ASSERT_TRUE(SetFileReadOnly(target, false));
  ::chmod(target.c_str(), 0640);
  ASSERT_TRUE(WriteFileBytes(t.Path() + "/project.TPC", "new contents"));
  EXPECT_EQ(Slurp(target), "new contents");
  struct stat st;
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  // The streaming writer replaces nothing until it commits.
  std::string big(200000, '\xE9');
  {
    SafeFileWriter w;
    ASSERT_TRUE(w.Open(target));
    ASSERT_TRUE(w.Write(big));
    EXPECT_EQ(Slurp(target), "new contents");
  }
  EXPECT_EQ(Slurp(target), "new contents");
  SafeFileWriter w;
  ASSERT_TRUE(w.Open(target) && w.Write(big) && w.Write("\r\n") && w.Commit());
  EXPECT_EQ(FileSize(target), 200002);
  std::string back;
  ASSERT_TRUE(ReadFileBytes(target, back));
  EXPECT_EQ(back, big + "\r\n");
}

// A save replaces only a regular file: anything else at the target stays as
// it was, and the error says why.
TEST(Files, SaveRefusesTargetsThatAreNoRegularFile) {
  TempFolder t;
  ASSERT_EQ(::mkfifo((t / "pipe.tpc").c_str(), 0644), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sockPath = t / "sock.tpc";
  ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
  std::strcpy(addr.sun_path, sockPath.c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  std::filesystem::create_symlink("pipe.tpc", t / "linked.tpc");
  std::filesystem::create_directory(t / "folder.tpc");
  struct Case {
    const char* name;
    const char* why;
    std::filesystem::file_type type;
  };
  const Case cases[] = {
      {"pipe.tpc", "not a regular file (a named pipe)", std::filesystem::file_type::fifo},
      {"sock.tpc", "not a regular file (a socket)", std::filesystem::file_type::socket},
      {"linked.tpc", "not a regular file (a named pipe)", std::filesystem::file_type::fifo},
      {"folder.tpc", "Is a directory", std::filesystem::file_type::directory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(WriteFileBytes(t / c.name, "new contents"));
    EXPECT_NE(LastFileError().find(c.why), std::string::npos) << LastFileError();
    EXPECT_EQ(std::filesystem::status(t / c.name).type(), c.type);
  }
  ::close(sock);
  EXPECT_EQ(FindFiles(t.Path(), "*.~*").size(), 0u) << "temporary file left behind";

  // A symbolic link to a regular file is written through and stays a link.
  t.Write("real.tpc", "old");
  std::filesystem::create_symlink("real.tpc", t / "alias.tpc");
  ASSERT_TRUE(WriteFileBytes(t / "alias.tpc", "new")) << LastFileError();
  EXPECT_TRUE(std::filesystem::is_symlink(t / "alias.tpc"));
  EXPECT_EQ(Slurp(t / "real.tpc"), "new");
}

// A symbolic link that leads nowhere, or into a loop, is not replaced by a
// plain file: the save is refused with the reason, and the link stays.
TEST(Files, SaveRefusesDanglingAndLoopingLinks) {
  TempFolder t;
  std::filesystem::create_symlink("gone.tpc", t / "dangling.tpc");
  std::filesystem::create_symlink("loop2.tpc", t / "loop1.tpc");
  std::filesystem::create_symlink("loop1.tpc", t / "loop2.tpc");
  std::filesystem::create_symlink("dangling.tpc", t / "chain.tpc");
  const struct {
    const char* name;
    const char* why;
  } cases[] = {
      {"dangling.tpc", "a symbolic link to a file that does not exist"},
      {"loop1.tpc", "a symbolic link that loops"},
      {"chain.tpc", "a symbolic link to a file that does not exist"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = std::filesystem::read_symlink(t / c.name).string();
    EXPECT_FALSE(WriteFileBytes(t / c.name, "new contents"));
    EXPECT_NE(LastFileError().find(c.why), std::string::npos) << LastFileError();
    EXPECT_NE(LastFileError().find(c.name), std::string::npos) << LastFileError();
    ASSERT_TRUE(std::filesystem::is_symlink(t / c.name));
    EXPECT_EQ(std::filesystem::read_symlink(t / c.name).string(), before);
  }
  EXPECT_FALSE(std::filesystem::exists(t / "gone.tpc"));
  EXPECT_EQ(FindFiles(t.Path(), "*.~*").size(), 0u) << "temporary file left behind";
}

// A whole-file read takes regular files only: a named pipe is not waited
// on, a device that never ends is not read, a folder is refused.
TEST(Files, ReadRefusesFilesThatAreNoRegularFile) {
  TempFolder t;
  ASSERT_EQ(::mkfifo((t / "pipe.tpc").c_str(), 0644), 0);
  std::filesystem::create_directory(t / "folder.tpc");
  const struct {
    std::string path;
    const char* why;
  } cases[] = {
      {t / "pipe.tpc", "not a regular file (a named pipe)"},
      {"/dev/zero", "not a regular file (a device)"},
      {t / "folder.tpc", "Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string data = "old";
    EXPECT_FALSE(ReadFileBytes(c.path, data));
    EXPECT_TRUE(data.empty());
    EXPECT_NE(LastFileError().find(c.why), std::string::npos) << LastFileError();
    TStringList list;
    EXPECT_FALSE(list.LoadFromFile(c.path));
  }
}

// A mapped file gives its bytes; handed-back pages read the same again; a
// file that is no regular file, or tells no size, is left to a stream reader.
// A reader told of its progress hears of every piece of a big file, the last
// time with the whole of it, and gets the same bytes.
TEST(Files, ReadTellsItsProgress) {
  TempFolder t;
  const std::string bytes(2 * kReadProgressStep + 12345, 'q');
  const std::string path = t.Write("big.bin", bytes);
  std::vector<std::pair<std::uint64_t, std::uint64_t>> told;
  std::string out;
  ASSERT_TRUE(ReadFileBytes(
      path, out, [&](std::uint64_t done, std::uint64_t total) { told.emplace_back(done, total); }));
  EXPECT_TRUE(out == bytes);
  ASSERT_GE(told.size(), 3u);
  for (std::size_t i = 0; i < told.size(); ++i) {
    EXPECT_EQ(told[i].second, bytes.size());
    if (i > 0) {
      EXPECT_GT(told[i].first, told[i - 1].first);
    }
  }
  EXPECT_EQ(told.back().first, bytes.size());
}

TEST(Files, MappedFileBytes) {
  TempFolder t;
  std::string bytes(3 * 4096 + 17, 'x');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 23);
  const std::string path = t.Write("Big.tpc", bytes);
  {
    TMappedFile mapped;
    ASSERT_TRUE(mapped.Open(path)) << LastFileError();
    EXPECT_EQ(mapped.Bytes(), bytes);
    mapped.Release(2 * 4096 + 5);
    mapped.Release(bytes.size() + 100);
    EXPECT_EQ(mapped.Bytes(), bytes);
  }
  t.Write("Empty.tpc", "");
  ASSERT_EQ(::mkfifo((t / "pipe.tpc").c_str(), 0644), 0);
  std::filesystem::create_directory(t / "folder.tpc");
  for (const char* name : {"Empty.tpc", "pipe.tpc", "folder.tpc", "missing.tpc"}) {
    SCOPED_TRACE(name);
    TMappedFile mapped;
    EXPECT_FALSE(mapped.Open(t / name));
    EXPECT_NE(LastFileError().find(name), std::string::npos) << LastFileError();
    EXPECT_TRUE(mapped.Bytes().empty());
  }
}

// A save flushes the file to the disk before the rename, even one with no
// data to write: when the flush fails, the old file stays.  Fast writes
// (pages that can be made again) leave the flush to the system.
TEST(Files, FailedFlushLeavesOldFileIntact) {
  TempFolder t;
  const std::string target = t.Write("Project.tpc", "old contents");
  {
    ScopedFileFaults faults({nullptr, [](const std::string&) { return true; }, nullptr});
    EXPECT_FALSE(WriteFileBytes(target, ""));
    EXPECT_NE(LastFileError().find(target), std::string::npos) << LastFileError();
    EXPECT_EQ(Slurp(target), "old contents");
    EXPECT_EQ(FindFiles(t.Path(), "*").size(), 1u) << "temporary file left behind";
    EXPECT_TRUE(WriteFileBytes(target, "", TWriteSync::Fast)) << LastFileError();
  }
  EXPECT_EQ(Slurp(target), "");
}

// What a save killed midway leaves behind goes with the next save of that
// file; temporary files of running writers, and of other files, stay.
TEST(Files, SaveRemovesStaleTemporaryFiles) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const std::string dead = std::to_string(child);
  const std::string self = std::to_string(::getpid());

  TempFolder t;
  const std::vector<std::string> stale = {"Comps.tpc.~" + dead + "_0",
                                          "Comps.tpc.~" + dead + "_17"};
  const std::string other = "Other.ini.~" + dead + "_17";
  const std::vector<std::string> kept = {
      other,                         // another file's, until that file is saved
      "Comps.~" + dead + "_0",       // names that only begin like the target's
      "Comps.tpc2.~" + dead + "_0",  // another file's, named like the target and more
      "Comps.tpc.~x.~" + dead + "_0",
      "Comps.tpc.~" + self + "_3",  // a writer of this process
      "Comps.tpc.~1_0",             // process 1 runs
      "notes.~txt",
      "Comps.tpc.~" + dead + "_",
      ".~" + dead + "_0",
      "Comps.tpc.~" + dead + "_x",
  };
  for (const auto& name : stale) t.Write(name, "partial");
  for (const auto& name : kept) t.Write(name, "keep");
  std::filesystem::create_directory(t / ("Folder.~" + dead + "_0"));
  ASSERT_TRUE(WriteFileBytes(t / "Comps.tpc", "saved")) << LastFileError();
  for (const auto& name : stale) EXPECT_FALSE(std::filesystem::exists(t / name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(std::filesystem::exists(t / name)) << name;
  EXPECT_TRUE(std::filesystem::is_directory(t / ("Folder.~" + dead + "_0")));
  EXPECT_EQ(Slurp(t / "Comps.tpc"), "saved");
  ASSERT_TRUE(WriteFileBytes(t / "Other.ini", "[x]")) << LastFileError();
  EXPECT_FALSE(std::filesystem::exists(t / other));
}

// Names found ignoring case come from a kept listing of the folder; every
// change, ours or not, must show in the next lookup.
TEST(Files, LookupsFollowChangesOfTheFolder) {
  TempFolder t;
  t.Write("Out/Readme.TXT", "r");
  EXPECT_EQ(ToNativePath(t / "out/readme.txt"), t / "Out/Readme.TXT");
  t.Write("Out/Second.TXT", "s");  // behind our back
  EXPECT_EQ(ToNativePath(t / "out/second.txt"), t / "Out/Second.TXT");
  ASSERT_TRUE(DeleteFile(t / "OUT/SECOND.txt"));
  EXPECT_EQ(ToNativePath(t / "out/second.txt"), t / "Out/second.txt");
  ASSERT_TRUE(RenameFile(t / "out/readme.txt", t / "out/Notes.txt"));
  EXPECT_EQ(ToNativePath(t / "OUT/NOTES.TXT"), t / "Out/Notes.txt");

  // A run of new files, then each one again under another spelling: the
  // files are replaced, never doubled.
  for (int i = 0; i < 200; ++i)
    ASSERT_TRUE(WriteFileBytes(t / ("out/Topic" + std::to_string(i) + ".html"), "1"));
  for (int i = 0; i < 200; i += 7)
    ASSERT_TRUE(WriteFileBytes(t / ("OUT/TOPIC" + std::to_string(i) + ".HTML"), "2"));
  EXPECT_EQ(FindFiles(t / "Out", "*.html").size(), 200u);
  EXPECT_EQ(Slurp(t / "Out/Topic7.html"), "2");
  EXPECT_EQ(Slurp(t / "Out/Topic8.html"), "1");

  // Two writers open at once in the same folder.
  SafeFileWriter a, b;
  ASSERT_TRUE(a.Open(t / "out/a.txt") && b.Open(t / "out/b.txt"));
  ASSERT_TRUE(a.Write("a") && b.Write("b") && a.Commit() && b.Commit());
  ASSERT_TRUE(WriteFileBytes(t / "OUT/A.TXT", "A") && WriteFileBytes(t / "OUT/B.TXT", "B"));
  EXPECT_EQ(FindFiles(t / "Out", "?.txt").size(), 2u);
  EXPECT_EQ(Slurp(t / "Out/a.txt"), "A");
  EXPECT_EQ(Slurp(t / "Out/b.txt"), "B");
}

TEST(Files, FolderOperations) {
  TempFolder t;
  ASSERT_TRUE(ForceDirectories(t.Path() + "\\Out\\Web\\pics\\"));
  t.Write("Out/b.htm", "b");
  t.Write("Out/A.HTM", "a");
  t.Write("Out/c.txt", "c");
  std::vector<FoundFile> found = FindFiles(t.Path() + "\\out", "*.*");
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].Name, "A.HTM");
  EXPECT_EQ(found[1].Name, "b.htm");
  EXPECT_EQ(found[3].Name, "Web");
  EXPECT_TRUE(found[3].IsFolder);
  EXPECT_FALSE(found[0].IsFolder);
  EXPECT_EQ(FindFiles(t.Path() + "/Out", "*.htm").size(), 2u);
  EXPECT_TRUE(FindFiles(t.Path() + "/missing", "*").empty());

  // Renaming onto an existing file fails; a change of case only works.
  EXPECT_FALSE(RenameFile(t / "Out/b.htm", t / "Out/c.txt"));
  EXPECT_TRUE(RenameFile(t / "Out/b.htm", t / "Out/B.HTM"));
  EXPECT_TRUE(std::filesystem::exists(t / "Out/B.HTM"));
  EXPECT_FALSE(std::filesystem::exists(t / "Out/b.htm"));

  EXPECT_FALSE(CopyFile(t / "Out/c.txt", t / "Out/a.htm", true));
  EXPECT_TRUE(CopyFile(t / "Out/c.txt", t / "Out/a.htm"));
  EXPECT_EQ(Slurp(t / "Out/A.HTM"), "c");
  EXPECT_TRUE(DeleteFile(t / "OUT/A.htm"));
  EXPECT_FALSE(FileExists(t / "Out/A.HTM"));
  EXPECT_FALSE(DeleteFile(t / "Out/Web"));
  EXPECT_FALSE(RemoveDir(t / "Out/Web"));
  EXPECT_TRUE(RemoveDir(t / "Out/Web/pics"));
  EXPECT_EQ(FileSize(t / "Out/missing"), -1);
}

TEST(Files, ProgramDataAndCurrentFolders) {
  std::string program = ProgramFolder();
  ASSERT_FALSE(program.empty());
  EXPECT_EQ(program.back(), '/');
  EXPECT_TRUE(DirectoryExists(program));
  EXPECT_EQ(DataFolder(), program);
  SetDataFolder(QV_FIXTURES_DIR "/platform");
  EXPECT_EQ(DataFolder(), QV_FIXTURES_DIR "/platform/");
  SetDataFolder("");
  EXPECT_EQ(DataFolder(), program);

  TempFolder t;
  t.Write("Sub/Rel.txt", "relative");
  std::string saved = GetCurrentDir();
  ASSERT_TRUE(SetCurrentDir(t.Path()));
  std::string data;
  EXPECT_TRUE(ReadFileBytes("sub\\rel.TXT", data));
  EXPECT_EQ(data, "relative");
  EXPECT_EQ(ToNativePath("SUB\\rel.txt"), "Sub/Rel.txt");
  ASSERT_TRUE(SetCurrentDir(saved));
  EXPECT_FALSE(ReadFileBytes(t / "none", data));
  EXPECT_TRUE(data.empty());
}

}  // namespace
}  // namespace qv
