// The section editor: a QTextEdit that reads and writes the RTF of a topic
// section (app/richedit/rtfdocument.h, rtfwriter.h).
//
// - Links are runs of protected text followed by a hidden target.  With nothing
//   selected, Backspace and Delete next to link text and typing "." inside it
//   are refused, so a link cannot be taken apart one character at a time;
//   other typing is accepted, and a selected part of a link can be deleted or
//   typed over.  A plain click on a link reports linkClicked (the link dialog),
//   Ctrl+click reports linkFollowRequested.
// - Web addresses in plain text are shown as links but never stored; a click
//   on one selects it.
// - Hidden text is a zero-width object in the document, so undo, cut and
//   paste carry it; it is never shown.
// - Undo and redo use the document's own history, cleared by every load.
// - Paragraph indents and tab stops are kept in twips.  The indent interface
//   of the section commands counts in points: the first-line indent is
//   absolute and the left indent relative to it, so \li = (first + left) * 20
//   and \fi = -left * 20.
// - Plain-text mode (template editors) holds unformatted text only.
#pragma once

#include <QColor>
#include <QImage>
#include <QTextEdit>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/richedit/rtfdocument.h"
#include "desk/sectioneditorcore.h"

class QMimeData;

namespace qv {

class TJumpList;

// MIME types of the clipboard: RTF, and the "Quorvel JumpLinks" block.
inline constexpr const char* kRtfMimeType = "text/rtf";
inline constexpr const char* kJumpLinksMimeType = "application/x-quorvel-jumplinks";

class SectionEditor : public QTextEdit, public TSectionEditor {
  Q_OBJECT

 public:
  explicit SectionEditor(QWidget* parent = nullptr);
  ~SectionEditor() override;

  // --- RTF -----------------------------------------------------------------
  // Replaces the whole content (not undoable: the history is cleared).
  RtfReadResult LoadRtf(std::string_view rtf);
  // The whole content as RTF (the editor's stream-out).
  std::string SaveRtf(std::vector<std::string>* log = nullptr) const;
  // Replaces the selection by an RTF text, as one undo step.
  RtfReadResult ReplaceSelectionRtf(std::string_view rtf);

  // --- the section store (TSectionEditor) -----------------------------------
  void LoadSection(TRtfProps& props) override;   // LoadEditorRtf
  void StoreSection(TRtfProps& props) override;  // StoreEditorRtf
  bool SectionChanged() const override;
  void StoreSectionView(TRtfProps& props) override;
  void ClearSection() override;
  bool SectionEnabled() const override { return isEnabled(); }
  void SetSectionEnabled(bool enabled) override { setEnabled(enabled); }
  // Topic panel: the background and the undo history.
  void SetSectionColour(Colour colour) override;
  void ClearSectionUndo() override { ClearUndo(); }

  // --- plain-text mode -------------------------------------------------------
  void SetPlainTextMode(bool plain);
  bool PlainTextMode() const { return plain_; }

  // --- caret, selection, view ------------------------------------------------
  int CaretLine() const;    // paragraph of the caret, from 1
  int CaretColumn() const;  // position in it, from 1
  void SetCaretLineColumn(int line, int column);
  int FirstVisibleLine() const;
  void ScrollLines(int delta);
  int SelStart() const;
  int SelLength() const;
  void SetSelection(int start, int length);
  // Selected text without hidden text; paragraph ends as CR.
  QString SelectedText() const;
  // The hidden text of the object at a position, or an empty string.
  QString HiddenTextAt(int position) const;
  bool IsProtectedAt(int position) const;  // the character at `position`
  bool IsHiddenAt(int position) const;
  int TextLength() const;  // positions 0 .. TextLength()

  // --- attributes --------------------------------------------------------------
  // Each value is empty when it differs over the selection ("mixed").
  struct Attributes {
    std::optional<bool> bold, italic, underline, protect, hidden;
    std::optional<QString> font;
    std::optional<QColor> colour;
  };
  Attributes SelectionAttributes() const;
  void SetSelBold(bool on);
  void SetSelItalic(bool on);
  void SetSelUnderline(bool on);
  // Text that moves between a symbol font and a text font keeps its bytes
  // (the store keeps bytes), so its characters change with the font; typing
  // in a symbol font gives the character the key's byte draws there.
  void SetSelFont(const QString& name);
  void SetSelColour(const QColor& colour);  // an invalid colour: the default colour
  void SetSelPaletteColour(int index) override;
  void SetSelProtected(bool on);
  // The link look of a new link: protected, underlined, blue (palette 13).
  void SetSelLinkEffect();
  // Inserts bytes in a font (a bullet: Windows-1252, or the codes of a symbol
  // font) and a tab at the caret, and leaves the caret in front of them.
  void InsertSymbolText(const QString& fontName, std::string_view bytes);
  void InsertPicture(const QImage& image);

  // --- paragraphs -------------------------------------------------------------
  rich::ParagraphTwips Paragraph() const;            // of the caret's paragraph
  void SetParagraph(const rich::ParagraphTwips& p);  // every selected paragraph
  // Indents in points: first line absolute, left relative to the first line.
  void ParagraphIndents(double& first, double& left, double& right) const;
  void SetParagraphIndents(double first, double left, double right);
  void Indent();   // the whole paragraph 10 points right
  void Outdent();  // 10 points left; a first line below 20 points goes to 0
  void SetTabStops(const std::vector<int>& twips);  // at most 32
  void SetAlignment(int align);                     // 0 left, 1 centre, 2 right, 3 justify
  void SetSpaceAfter(int twips);
  bool HasBullet() const;  // the caret's paragraph is a legacy bullet paragraph
  // Every selected paragraph becomes a bullet paragraph (a round bullet of
  // the text font), or a plain one.  One undo step.
  void SetBullets(bool on);

  // --- links -----------------------------------------------------------------
  // Replaces the selection by a link: `text` shown as a link, `target` (both
  // Windows-1252) as hidden text after it, and a blank after that unless white
  // space or punctuation follows.  A link selected again loses its old target;
  // an empty target leaves the text plain.  One undo step; the selection ends
  // on the text.
  void InsertLink(const std::string& text, const std::string& target) override;
  bool LinkAtCaret(std::string& text, std::string& target) override;
  void CaretBehindSelectedLink() override;
  bool SelectionIsLink() const override;
  void DropTrailingSelectionBlanks() override;
  int CaretPosition() const override { return textCursor().position(); }
  void SetCaretPosition(int position) override { SetSelection(position, 0); }
  std::string SelectWordAtCaret() override;
  // A BMP of at most 8000 pixels a side; false (nothing inserted) otherwise.
  bool InsertBitmapFile(const std::string& path) override;

  // --- find -------------------------------------------------------------------
  bool FindText(const QString& text, bool wholeWord, bool matchCase, bool backwards);

  void ClearUndo();

  // --- find and insert field (TSectionEditor) --------------------------------
  void SelectVisibleText(int start, int length) override;
  void VisibleSelection(int& start, int& length) const override;
  std::string SelectedVisibleText() const override;
  bool SectionShown() const override;
  void FocusSection() override;
  bool FindEditorText(const std::string& text, bool wholeWord, bool matchCase,
                      bool backwards) override;
  void InsertTemplateTag(const std::string& tag) override;
  // Document position of an offset of the visible text (hidden text and
  // pictures skipped), and back.
  int VisiblePosition(int offset) const;
  int VisibleOffset(int position) const;
  // --- the editing commands and the ruler (TSectionEditor) -------------------
  TRichEditState RichState() const override;
  bool IsTemplateEditor() const override { return template_; }
  // Template editors share the commands but never touch the project's mark.
  void SetTemplateEditor(bool on) { template_ = on; }
  void SetSelStyle(TFontStyle style, bool on) override;
  void SetSelFontName(const std::string& name1252) override;
  void IndentParagraphs() override { Indent(); }
  void OutdentParagraphs() override { Outdent(); }
  void SetParagraphAlignment(int align) override { SetAlignment(align); }
  void SetParagraphBullets(bool on) override { SetBullets(on); }
  void CutSelection() override;
  void CopySelection() override { copy(); }
  void PasteClipboard() override;
  void UndoEdit() override { undo(); }
  void RedoEdit() override { redo(); }
  bool CanUndoEdit() const override;
  void SelectAllText() override { selectAll(); }
  // A hidden selection is not shown while the editor is without focus.
  void SetHideSelection(bool hide) override;
  void SelectWholeLink() override;
  void InsertBulletText(const std::string& font1252, const std::string& bytes) override;
  std::string SelectedPlainText() const override;
  void ReplaceSelectionWithRtf(const std::string& rtf) override { ReplaceSelectionRtf(rtf); }
  void RulerIndents(int& first, int& left, int& right) const override;
  std::vector<int> RulerTabStops() const override { return Paragraph().tabs; }
  void SetRulerFirstLeft(int firstPt, int leftPt) override;
  void SetRulerRight(int rightPt) override;
  void SetRulerTabStops(const std::vector<int>& twips) override { SetTabStops(twips); }

 signals:
  void linkClicked(int position);
  void linkFollowRequested(int position);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  void inputMethodEvent(QInputMethodEvent* e) override;
  QMimeData* createMimeDataFromSelection() const override;
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  void RegisterObjects();
  bool RefusedKey(QKeyEvent* e) const;
  bool LinkTargetAt(int position) const;  // a hidden object right after link text
  // Removes the targets of links whose text was deleted, as part of the last
  // undo step.  Every edit path of the user ends with it.
  void DropOrphanTargets();
  // The selection is the whole text of one link.
  bool WholeLinkSelected() const;
  void ModifySelection(const std::function<void(QTextCharFormat&)>& change);
  void ModifyParagraphs(const std::function<void(rich::ParagraphTwips&)>& change);
  // Calls `visit` for each paragraph of the selection (the caret's without
  // one), in one undo step.
  void ForEachSelectedBlock(const std::function<void(const QTextBlock&)>& visit);
  void CleanTypingFormat();

  bool plain_ = false;
  bool template_ = false;
  // The content was changed since the last LoadRtf by an edit the undo
  // history no longer holds (made with the history off, or before it was
  // cleared).  Edits it holds count while they are applied: undone back to
  // the loaded text, the section is unchanged again (SectionChanged).
  bool changedOutsideUndo_ = false;
  QObject* objects_ = nullptr;  // draws pictures, hides hidden text
  QObject* urls_ = nullptr;     // shows web addresses as links
};

// The link under the caret (protected text and the hidden target after it).
// Without protected text at the selection (or, for an empty selection, before
// the caret): false, text := the selected text, target := "".  With the caret
// directly in front of a link: true and nothing else changes.  Otherwise the
// whole link text is selected, text and target are filled (Windows-1252) and
// the result is true.
bool SelectLinkAtCaret(SectionEditor& editor, std::string& text, std::string& target);

// The "Quorvel JumpLinks" clipboard format.
void CopyJumpLinksToClipboard(const TJumpList& list);
int PasteJumpLinksFromClipboard(TJumpList& list);

}  // namespace qv
