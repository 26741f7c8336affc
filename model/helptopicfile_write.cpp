// The project file writer: SaveTopics, SaveSelection and the record writers.
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "model/helptopic.h"
#include "model/helptopicfile.h"
#include "model/section.h"
#include "model/topicwords.h"
#include "model/tpcformat.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/treeview.h"
#include "services/quorvelform.h"

namespace qv {

namespace {

// Output is handed to the file in pieces of about this size.
constexpr size_t kFlushSize = 1 << 20;

std::string Token(TTpcToken t) { return std::string(TpcTokenText(t)); }

// The folder of a project file, absolute and native, with its separator.
std::string FolderOf(const std::string& fileName) {
  return AbsoluteProjectFolder(ExtractFilePath(ToNativePath(fileName)));
}

// The class of a selected topic: the topic itself at the top level, else its
// top-level ancestor.
TTreeNode* TopLevelOf(TTreeNode* node) {
  while (node != nullptr && node->Parent() != nullptr) node = node->Parent();
  return node;
}

// Takes the link marks out of a syntax section's text and trims it
// (TRtfProps::StripLinkProtection, which is only run when there are marks to
// remove); a text without marks is trimmed where it lies.
void Unlink(TRtfProps& section) {
  if (section.Text.empty()) return;
  std::string& t = section.Text.Edit();
  if (::memmem(t.data(), t.size(), "protect", 7) == nullptr &&
      ::memmem(t.data(), t.size(), "disabled", 8) == nullptr) {
    size_t b = 0, e = t.size();
    while (b < e && static_cast<unsigned char>(t[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(t[e - 1]) <= ' ') --e;
    t.erase(e);
    t.erase(0, b);
    return;
  }
  t = section.StripLinkProtection();
}

// The error box, with the reason the file layer recorded (no space, no
// permission, not a folder...) when there is one.
void ShowWriteError(const std::string& fileName, const std::string& reason) {
  std::string text = "Topic file could not be written:\n" + fileName + "\n(Read-Only?)";
  if (!reason.empty()) text += "\n" + reason;
  Dlg().MessageDlg(text, mtError, mbYes, 0);
}

// The line ends inside a section (all but a closing CR LF) as a load joins
// the section's lines: a load splits at CR LF, LF and CR alike, so a bare CR
// would come back as a line end of another kind, and the next save would
// differ from this one.
void JoinSectionLines(std::string& text, std::string_view lineEnd) {
  const size_t inner = text.ends_with("\r\n") ? text.size() - 2 : text.size();
  const bool crlf = lineEnd == "\r\n";
  size_t first = 0;
  for (; first < inner; ++first) {
    const char c = text[first];
    if (c == '\r' ? !(crlf && first + 1 < inner && text[first + 1] == '\n')
                  : (c == '\n' && crlf && (first == 0 || text[first - 1] != '\r')))
      break;
  }
  if (first == inner) return;
  std::string out(text, 0, first);
  out.reserve(text.size() + 16);
  for (size_t i = first; i < inner; ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < inner && text[i + 1] == '\n') ++i;
      out.append(lineEnd);
    } else {
      out += c;
    }
  }
  out.append(text, inner, std::string::npos);
  text = std::move(out);
}

// A syntax section as a load reads it back: each line without its
// protection words and tightened (TightenSyntaxLine), the lines joined by
// CR LF.  A save of text that was never loaded (an import's) then writes
// what the next save of the loaded project will.  The result goes to `out`
// (reused from section to section), `line` is scratch.
void TightenSyntaxSection(std::string_view text, std::string& out, std::string& line) {
  out.clear();
  if (text.empty()) return;
  size_t end = text.size();
  if (text.ends_with("\r\n"))
    end -= 2;
  else if (text.back() == '\n' || text.back() == '\r')
    --end;
  for (size_t pos = 0;;) {
    size_t stop = text.find_first_of("\r\n", pos);
    if (stop == std::string::npos || stop > end) stop = end;
    line.assign(text, pos, stop - pos);
    StripProtect(line);
    TightenSyntaxLine(line);
    if (!out.empty()) out += "\r\n";
    out += line;
    if (stop >= end) break;
    pos = stop + (text[stop] == '\r' && stop + 1 < end && text[stop + 1] == '\n' ? 2 : 1);
  }
}

// Puts `result` in place of `text` in the storage the text has when it fits
// there, else in storage of its exact size: a save rewrites every syntax
// section, and a project's texts must not grow by it.
void StoreText(std::string& text, const std::string& result) {
  if (text == result) return;
  if (result.size() <= text.capacity()) {
    text.assign(result);
    return;
  }
  std::string exact;
  exact.reserve(result.size());
  exact.assign(result);
  text = std::move(exact);
}

}  // namespace

// ---------------------------------------------------------------------------
// Record writers

std::string THelpTopicFile::ContentsTopicPath(const TTreeNode* topicNode) {
  if (topicNode == nullptr) return {};
  std::string path = topicNode->Text();
  const TTreeNode* parent = topicNode->Parent();
  if (topicNode->Level() > 0 && parent != nullptr) {
    path = parent->Text() + "." + path;
    const TTreeNode* grand = parent->Parent();
    if (topicNode->Level() > 1 && grand != nullptr) path = grand->Text() + "." + path;
  }
  return path;
}

void THelpTopicFile::WriteRtfSection(std::string_view token, std::string& text,
                                     std::string_view lineEnd) {
  if (text.empty()) return;
  NormaliseSectionRtfInPlace(text);
  WriteNormalisedSection(token, text, lineEnd);
}

void THelpTopicFile::WriteNormalisedSection(std::string_view token, std::string& text,
                                            std::string_view lineEnd) {
  if (text.empty()) return;  // a load would read no section
  JoinSectionLines(text, lineEnd);
  OutFile.append(token);
  OutFile += '\n';
  if (!text.empty()) {
    AppendTpcValue(OutFile, text);
    if (!(text.size() > 1 && text.back() == '\n')) OutFile += '\n';
  }
}

void THelpTopicFile::WriteRtfSections(TSection& record) {
  for (TRtfProps* syntax : {&record.DelphiSyntax, &record.CppSyntax, &record.CsSyntax})
    Unlink(*syntax);
  // An empty section is not written and keeps holding nothing.  A syntax
  // section is tightened and normalised aside and stored back where it lies.
  auto write = [this](TTpcToken token, TRtfProps& section, bool syntax) {
    if (section.Text.empty()) return;
    std::string& text = section.Text.Edit();
    if (syntax) {
      TightenSyntaxSection(text, SaveScratch.text, SaveScratch.line);
      NormaliseSectionRtfInPlace(SaveScratch.text);
      StoreText(text, SaveScratch.text);
      WriteNormalisedSection(TpcTokenText(token), text, "\r\n");
    } else {
      WriteRtfSection(TpcTokenText(token), text, "\n");
    }
    if (section.Text.empty()) section.Text.clear();
  };
  write(TTpcToken::DelphiSyntax, record.DelphiSyntax, true);
  write(TTpcToken::BcbSyntax, record.CppSyntax, true);
  write(TTpcToken::CsSyntax, record.CsSyntax, true);
  write(TTpcToken::Overview, record.Overview, false);
  write(TTpcToken::Description, record.Description, false);
  write(TTpcToken::BcbExample, record.CppExample, false);
  write(TTpcToken::CsExample, record.CsExample, false);
  write(TTpcToken::DelphiExample, record.DelphiExample, false);
}

void THelpTopicFile::WriteStringRecord(std::string_view token, std::string_view value) {
  if (value.empty()) return;
  OutFile.append(token);
  OutFile += '\n';
  AppendTpcValue(OutFile, value);
  if (!(value.size() > 1 && value.back() == '\n')) OutFile += '\n';
}

void THelpTopicFile::WriteListRecord(std::string_view token, const TStringList* list) {
  if (list == nullptr || list->Empty()) return;
  OutFile.append(token);
  OutFile += '\n';
  for (const std::string& entry : *list) {
    AppendTpcValue(OutFile, entry);
    OutFile += '\n';
  }
}

void THelpTopicFile::WriteHeader() {
  auto value = [this](TTpcToken t, const std::string& v) {
    if (v.empty()) return;
    OutFile += Token(t);
    OutFile += '\n';
    AppendTpcValue(OutFile, v);
    OutFile += '\n';
  };
  auto flag = [this](TTpcToken t, bool set) {
    if (!set) return;
    OutFile += Token(t);
    OutFile += '\n';
  };
  auto number = [this](TTpcToken t, int n) {
    OutFile += Token(t);
    OutFile += '\n';
    OutFile += std::to_string(n);
    OutFile += '\n';
  };
  auto files = [this](TTpcToken t, const TStringList* list) {
    if (list == nullptr || list->Empty()) return;
    OutFile += Token(t);
    OutFile += '\n';
    for (const std::string& file : *list) {
      AppendTpcValue(OutFile, RelativeProjectPath(ProjectFolder, file));
      OutFile += '\n';
    }
  };

  number(TTpcToken::FileVersion, FileVersion);
  flag(TTpcToken::RichText, true);
  flag(TTpcToken::Unsorted, TopicsTreeView != nullptr && TopicsTreeView->SortType() == stNone);
  value(TTpcToken::Title, Settings.HelpTitle);
  value(TTpcToken::Copyright, Settings.HelpCopyright);
  value(TTpcToken::Citation, Settings.Citation);
  value(TTpcToken::Default, Settings.DefaultTopic);
  value(TTpcToken::WindowSizes, Settings.WindowSizes);
  value(TTpcToken::HtmlWindowSizes, Settings.HtmlWindowSizes);
  value(TTpcToken::TemplateVars, Settings.TemplateVars);
  value(TTpcToken::Footer, Settings.Footer);
  value(TTpcToken::WinHelpTemplate, Settings.WinHelpTemplate);
  value(TTpcToken::ManualTemplate, Settings.ManualTemplate);
  value(TTpcToken::HtmlHelpTemplate, Settings.HtmlHelpTemplate);
  value(TTpcToken::HtmlTemplate, Settings.HtmlTemplate);
  value(TTpcToken::IndexSeparators, Settings.IndexSeparators);
  if (Settings.HtmlHelpVersion != TProjectSettings().HtmlHelpVersion) {
    OutFile += Token(TTpcToken::HtmlHelpVersion);
    OutFile += '\n';
    AppendTpcValue(OutFile, Settings.HtmlHelpVersion);
    OutFile += '\n';
  }
  flag(TTpcToken::DontCompress, Settings.DontCompress);
  WriteFilesCreated(Settings.WinFilesCreated, TpcTokenText(TTpcToken::WinHelpFileType), OutFile);
  WriteFilesCreated(Settings.HtmlHlpFilesCreated, TpcTokenText(TTpcToken::HtmlHelpFileType),
                    OutFile);
  WriteFilesCreated(Settings.HtmlFilesCreated, TpcTokenText(TTpcToken::HtmlFileType), OutFile);
  WriteFilesCreated(Settings.ManFilesCreated, TpcTokenText(TTpcToken::ManFileType), OutFile);
  flag(TTpcToken::NoVclVersion, Settings.NoVclVersion);
  number(TTpcToken::VclVersionMask, Settings.VclVersionMask);
  number(TTpcToken::DotNetVersionMask, Settings.DotNetVersionMask);
  if (Settings.Charset != 0) number(TTpcToken::Charset, Settings.Charset);
  if (Settings.HelpLanguage != 0) number(TTpcToken::HelpLang, Settings.HelpLanguage);
  flag(TTpcToken::IgNonSpace, Settings.IgnoreNonSpacing);
  flag(TTpcToken::IgSymbols, Settings.IgnoreSymbols);
  OutFile += Token(TTpcToken::Fonts);
  OutFile += '\n';
  AppendTpcValue(OutFile, FontTable.GetFontList());
  files(TTpcToken::ImportedFiles, ImportedFiles);
  files(TTpcToken::ImportedExampleFiles, ImportedExampleFiles);
  if (TopicGroupList != nullptr && !TopicGroupList->empty()) {
    std::string groups;
    WriteTopicGroupList(*TopicGroupList, groups);
    // The token line as it stands, the group lines escaped like any value.
    size_t lf = groups.find('\n');
    OutFile.append(groups, 0, lf + 1);
    AppendTpcValue(OutFile, std::string_view(groups).substr(lf + 1));
  }
}

void THelpTopicFile::WriteUnitTopic(const std::string& unitName, TSection& record) {
  OutFile += Token(TTpcToken::TempUnit);
  OutFile += '\n';
  AppendTpcValue(OutFile, unitName);
  OutFile += '\n';
  WriteListRecord(TpcTokenText(TTpcToken::SeeAlso), std::as_const(record).SeeAlso.get());
  WriteRtfSections(record);
  WriteListRecord(TpcTokenText(TTpcToken::Keywords), std::as_const(record).Keywords.get());
  if (record.TopicId != 0) {
    OutFile += Token(TTpcToken::TopicId);
    OutFile += '\n';
    OutFile += std::to_string(record.TopicId);
    OutFile += '\n';
  }
  if (record.NoHelp) {
    OutFile += Token(TTpcToken::NoHelp);
    OutFile += '\n';
  }
  WriteStringRecord(TpcTokenText(TTpcToken::LinkTo), record.LinkTo);
  WriteStringRecord(TpcTokenText(TTpcToken::LinkExample), record.LinkExample);
  WriteStringRecord(TpcTokenText(TTpcToken::TopicGroups), record.TopicGroups);
}

void THelpTopicFile::WriteTopic(TTreeNode* node) {
  if (node == nullptr) return;
  TSection* rec = node->RecordAs<TSection>();
  if (rec == nullptr) return;
  auto flag = [this](TTpcToken t, std::uint8_t set) {
    if (!set) return;
    OutFile += Token(t);
    OutFile += '\n';
  };

  switch (rec->Kind) {
    case KindProperty:
      OutFile += Token(TTpcToken::Property);
      break;
    case KindMethod:
      OutFile += Token(TTpcToken::Method);
      break;
    case KindEvent:
      OutFile += Token(TTpcToken::Event);
      break;
    default:
      OutFile += Token(TTpcToken::Component);
      break;
  }
  OutFile += '\n';
  if (node->Text().empty()) {
    LogLine(_("Selected node has a blank name!"));
    if (TopicsTreeView != nullptr) TopicsTreeView->SetSelected(node);
  }
  AppendTpcValue(OutFile, node->Text());
  OutFile += '\n';

  WriteListRecord(TpcTokenText(TTpcToken::SeeAlso), std::as_const(*rec).SeeAlso.get());
  WriteRtfSections(*rec);
  WriteListRecord(TpcTokenText(TTpcToken::Keywords), std::as_const(*rec).Keywords.get());
  if (rec->TopicId != 0) {
    OutFile += Token(TTpcToken::TopicId);
    OutFile += '\n';
    OutFile += std::to_string(rec->TopicId);
    OutFile += '\n';
  }

  if (rec->Kind == KindClass) {
    WriteStringRecord(TpcTokenText(TTpcToken::Unit), rec->UnitName);
    WriteStringRecord(TpcTokenText(TTpcToken::Namespace), rec->Namespace);
    WriteStringRecord(TpcTokenText(TTpcToken::DerivedFrom), rec->DerivedFrom);
    WriteStringRecord(TpcTokenText(TTpcToken::Glyph),
                      RelativeProjectPath(ProjectFolder, rec->GlyphFile));
    flag(TTpcToken::Context, rec->Context);
    flag(TTpcToken::Delegate, rec->Delegate);
    flag(TTpcToken::MsSdk, rec->MsSdk);
  } else {
    const TTreeNode* grand = node->Level() == 2 ? node->Parent()->Parent() : nullptr;
    if (grand != nullptr && grand != SaveClassWords.node) {
      SaveClassWords.node = grand;
      SaveClassWords.ownNamespaces = IsGlobalsWord(grand->Text()) || IsLocalsWord(grand->Text());
    }
    if (grand != nullptr && SaveClassWords.ownNamespaces) {
      WriteStringRecord(TpcTokenText(TTpcToken::Unit), rec->UnitName);
      WriteStringRecord(TpcTokenText(TTpcToken::Namespace), rec->Namespace);
    }
    flag(TTpcToken::ReadOnly, rec->ReadOnly);
    flag(TTpcToken::Published, rec->Published);
    flag(TTpcToken::Protected, rec->Protected);
    flag(TTpcToken::Private, rec->Private);
    flag(TTpcToken::Inherited, rec->Inherited);
  }
  flag(TTpcToken::NoHelp, rec->NoHelp);
  WriteStringRecord(TpcTokenText(TTpcToken::LinkTo), rec->LinkTo);
  WriteStringRecord(TpcTokenText(TTpcToken::LinkExample), rec->LinkExample);
  WriteStringRecord(TpcTokenText(TTpcToken::TopicGroups), rec->TopicGroups);
}

void THelpTopicFile::WriteTopicChildren(TTreeNode* node) {
  if (node == nullptr) return;
  for (TTreeNode* c = node->getFirstChild(); c != nullptr; c = c->getNextSibling()) {
    if (c->Level() == 1)
      WriteTopicChildren(c);
    else
      WriteTopic(c);
  }
}

void THelpTopicFile::WriteContentsLine(const TTreeNode* contentsNode) {
  OutFile += std::to_string(contentsNode->Level());
  OutFile += ',';
  OutFile += contentsNode->Text();
  if (const TTreeNode* topic = contentsNode->Twin()) {
    OutFile += '\t';
    OutFile += ContentsTopicPath(topic);
  }
  OutFile += "\r\n";
}

void THelpTopicFile::WriteContents(TTreeNode* branch) {
  OutFile += Token(TTpcToken::Contents);
  OutFile += '\n';
  if (ContentsTree == nullptr) return;
  if (branch == nullptr) {
    for (TTreeNode* n = ContentsTree->Items.GetFirstNode(); n != nullptr; n = n->GetNext())
      WriteContentsLine(n);
    return;
  }
  std::vector<const TTreeNode*> chain;
  for (const TTreeNode* n = branch; n != nullptr; n = n->Parent()) chain.push_back(n);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) WriteContentsLine(*it);
  for (TTreeNode* n = branch->getFirstChild(); n != nullptr && n->HasAsParent(branch);
       n = n->GetNext())
    WriteContentsLine(n);
}

// ---------------------------------------------------------------------------
// Saving

namespace {

// Runs one save: the record writers fill OutFile, which goes to the
// temporary file in pieces; Finish puts the file into place.
class SaveRun {
 public:
  SaveRun(THelpTopicFile& f, const std::string& fileName) : f_(f), fileName_(fileName) {
    f_.FileVersion = 3;
    f_.FileName = fileName;
    f_.SaveError.clear();
    f_.ProjectFolder = FolderOf(fileName);
    f_.OutFile.clear();
    f_.SaveClassWords = {};
    ok_ = writer_.Open(fileName);
    f_.OutWriter = &writer_;
  }
  ~SaveRun() {
    f_.OutWriter = nullptr;
    f_.OutFile.clear();
    f_.OutFile.shrink_to_fit();
    f_.SaveScratch = {};
  }
  bool Ok() const { return ok_; }
  void Flush(bool always = false) {
    if (!ok_ || f_.OutFile.empty() || (!always && f_.OutFile.size() < kFlushSize)) return;
    ok_ = writer_.Write(f_.OutFile);
    f_.OutFile.clear();
  }
  // Puts the new file into place; the old one becomes the backup when there
  // is none yet.
  bool Finish() {
    Flush(true);
    if (!ok_) return Fail();
    const std::string target = writer_.FileName();
    const std::string backup = ChangeFileExt(target, ".~tpc");
    bool madeBackup = false;
    if (FileExists(target) && !FileExists(backup) && !DirectoryExists(backup))
      madeBackup = ::link(target.c_str(), backup.c_str()) == 0 || CopyFile(target, backup, true);
    if (!writer_.Commit()) {
      const std::string reason = LastFileError();
      if (madeBackup) DeleteFile(backup);
      return Fail(reason);
    }
    return true;
  }
  // `reason` is the file layer's record of the first failure, taken before
  // the clean-up records its own.
  bool Fail(std::string reason = LastFileError()) {
    writer_.Abort();
    ok_ = false;
    ShowWriteError(fileName_, reason);
    f_.SaveError = reason;
    return false;
  }

 private:
  THelpTopicFile& f_;
  std::string fileName_;
  SafeFileWriter writer_;
  bool ok_ = false;
};

}  // namespace

// "%HELP_FILES%": the extra help files, one a line, each ended by CR LF.
void THelpTopicFile::WriteHelpFiles() {
  if (HelpFiles == nullptr || HelpFiles->Empty()) return;
  OutFile += Token(TTpcToken::HelpFiles);
  OutFile += '\n';
  for (const std::string& h : *HelpFiles) {
    AppendTpcValue(OutFile, h);
    OutFile += "\r\n";
  }
}

bool THelpTopicFile::SaveTopics(const std::string& fileName) {
  SaveRun run(*this, fileName);
  if (!run.Ok()) return run.Fail();
  WriteHeader();
  if (Units != nullptr)
    for (int i = 0; i < Units->Count(); ++i)
      if (TSection* rec = Units->GetUnit(i)) {
        WriteUnitTopic(Units->Strings(i), *rec);
        run.Flush();
      }
  if (TopicsTreeView != nullptr)
    for (TTreeNode* n = TopicsTreeView->Items.GetFirstNode(); n != nullptr;
         n = n->getNextSibling()) {
      WriteTopic(n);
      WriteTopicChildren(n);
      run.Flush();
    }
  WriteHelpFiles();
  if (DeletedTopics != nullptr && !DeletedTopics->Empty())
    WriteListRecord(TpcTokenText(TTpcToken::Deleted), DeletedTopics);
  WriteContents(nullptr);
  return run.Finish();
}

bool THelpTopicFile::SaveSelection(const std::string& fileName) {
  // The classes to write: the class of the selected topic, else the classes
  // of the topics below the selected contents node, each once.
  std::vector<TTreeNode*> classes;
  TTreeNode* branch = nullptr;
  if (TopicsTreeView != nullptr && TopicsTreeView->Selected() != nullptr) {
    classes.push_back(TopLevelOf(TopicsTreeView->Selected()));
  } else if (ContentsTree != nullptr && ContentsTree->Selected() != nullptr &&
             ContentsTree->Selected()->HasChildren()) {
    branch = ContentsTree->Selected();
    for (TTreeNode* c = branch->getFirstChild(); c != nullptr; c = c->getNextSibling()) {
      TTreeNode* cls = TopLevelOf(c->Twin());
      if (cls != nullptr && std::find(classes.begin(), classes.end(), cls) == classes.end())
        classes.push_back(cls);
    }
  } else {
    return false;  // nothing selected: the old file stays
  }

  SaveRun run(*this, fileName);
  if (!run.Ok()) return run.Fail();
  WriteHeader();
  for (TTreeNode* cls : classes) {
    WriteTopic(cls);
    WriteTopicChildren(cls);
    run.Flush();
  }
  WriteHelpFiles();
  WriteContents(branch);
  return run.Finish();
}

}  // namespace qv
