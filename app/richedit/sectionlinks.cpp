// Writing a link into a section editor: the link text, its target as hidden
// text right after it, and a separating blank where the next character would
// otherwise run into the target.  Everything goes through the document API,
// so a target may hold any character ("\", "{", "}" included): the writer
// escapes them, the reader undoes it.
#include <QTextBlock>
#include <QTextCursor>

#include <vector>

#include "app/richedit/sectioneditor.h"
#include "platform/codepage.h"
#include "app/richedit/metafile.h"
#include "model/picture.h"
#include "platform/files.h"

namespace qv {

namespace {

QString FromBytes(const std::string& bytes) { return QString::fromStdString(Win1252ToUtf8(bytes)); }

// A link needs a blank before what follows unless that is white space or
// ASCII punctuation; the end of the text and line ends count as needing one,
// and so does every character outside ASCII.
bool NeedsBlankBefore(const QTextDocument* document, int position, int length) {
  if (position >= length) return true;
  const char16_t ch = document->characterAt(position).unicode();
  if (ch == '\r' || ch == '\n' || ch == QChar::ParagraphSeparator || ch == QChar::LineSeparator)
    return true;
  if (ch >= 0x80) return true;
  const bool space = ch == ' ' || ch == '\t' || ch == '\v' || ch == '\f';
  const bool punct = (ch >= 0x21 && ch <= 0x2F) || (ch >= 0x3A && ch <= 0x40) ||
                     (ch >= 0x5B && ch <= 0x60) || (ch >= 0x7B && ch <= 0x7E);
  return !(space || punct);
}

}  // namespace

void SectionEditor::InsertLink(const std::string& text, const std::string& target) {
  const rich::CommandStep step(document());
  QTextCursor c = textCursor();
  const int s = c.selectionStart();
  const int l = c.selectionEnd() - s;
  // Relinking: the selection is a link's text and its old target follows it.
  const bool oldTarget = l > 0 && IsProtectedAt(s + l - 1) && IsHiddenAt(s + l);
  const QString shown = FromBytes(text);
  const int n = static_cast<int>(shown.size());

  c.beginEditBlock();
  c.setPosition(s);
  c.setPosition(s + l, QTextCursor::KeepAnchor);
  c.insertText(shown, QTextCharFormat());
  if (oldTarget) {
    c.setPosition(s + n);
    c.setPosition(s + n + 1, QTextCursor::KeepAnchor);
    c.removeSelectedText();
  }
  if (!target.empty() && n > 0) {
    SetSelection(s, n);
    SetSelLinkEffect();
    QTextCharFormat hidden;
    hidden.setObjectType(rich::HiddenTextObject);
    hidden.setProperty(rich::HiddenText, FromBytes(target));
    hidden.setProperty(rich::LinkTarget, true);
    c.setPosition(s + n);
    c.insertText(QString(QChar::ObjectReplacementCharacter), hidden);
    if (NeedsBlankBefore(document(), s + n + 1, TextLength()))
      c.insertText(QStringLiteral(" "), QTextCharFormat());
  }
  c.endEditBlock();
  SetSelection(s, n);
}

void SectionEditor::DropOrphanTargets() {
  if (plain_) return;
  // A link's target whose link text is gone (nothing protected right before
  // it) would stay behind as hidden text nobody can see or remove.
  std::vector<int> orphans;
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
    for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      const QTextCharFormat cf = f.charFormat();
      if (!rich::IsHiddenText(cf) || !cf.boolProperty(rich::LinkTarget)) continue;
      for (int p = f.position(); p < f.position() + f.length(); ++p)
        if (!IsProtectedAt(p - 1)) orphans.push_back(p);
    }
  if (orphans.empty()) return;
  // Part of the edit that left them: one undo brings link and target back.
  QTextCursor c(document());
  c.joinPreviousEditBlock();
  for (auto it = orphans.rbegin(); it != orphans.rend(); ++it) {
    c.setPosition(*it);
    c.setPosition(*it + 1, QTextCursor::KeepAnchor);
    c.removeSelectedText();
  }
  c.endEditBlock();
}

void SectionEditor::CaretBehindSelectedLink() {
  int pos = textCursor().selectionEnd();
  if (!IsProtectedAt(pos - 1)) return;
  while (IsHiddenAt(pos)) ++pos;
  if (document()->characterAt(pos) == QLatin1Char(' ')) ++pos;
  SetSelection(pos, 0);
}

bool SectionEditor::LinkAtCaret(std::string& text, std::string& target) {
  return SelectLinkAtCaret(*this, text, target);
}

bool SectionEditor::SelectionIsLink() const {
  const QTextCursor c = textCursor();
  const int at = c.hasSelection() ? c.selectionStart() : c.position();
  return IsProtectedAt(at) || (!c.hasSelection() && IsProtectedAt(at - 1));
}

void SectionEditor::DropTrailingSelectionBlanks() {
  const int start = SelStart();
  int length = SelLength();
  while (length > 0 && document()->characterAt(start + length - 1) == QLatin1Char(' ')) --length;
  if (length != SelLength()) SetSelection(start, length);
}

std::string SectionEditor::SelectWordAtCaret() {
  const QTextDocument* d = document();
  const int length = TextLength();
  const int caret = textCursor().position();
  int start = caret;
  while (start > 0 && !d->characterAt(start - 1).isSpace()) --start;
  int end = caret;
  while (end < length && !d->characterAt(end).isSpace()) ++end;
  SetSelection(start, end - start);
  return SelectedPlainText();
}

bool SectionEditor::InsertBitmapFile(const std::string& path) {
  // Read by the picture decoder, so that what the editor takes in the export
  // writes as well.
  std::string bytes;
  std::string error;
  TRgbaImage decoded;
  if (!ReadFileBytes(path, bytes) || !DecodeBmpFile(bytes, decoded, error)) return false;
  const QImage image = ToQImage(decoded);
  if (image.isNull()) return false;
  InsertPicture(image);
  return true;
}

}  // namespace qv
