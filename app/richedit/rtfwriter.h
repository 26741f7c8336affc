// The RTF writer: a section's QTextDocument back to RTF, in the one shape the
// stored-section conversion and the help writers read:
//
//   {\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fnil\fcharset0 Arial;}...}CR LF
//   {\colortbl ;\red153\green51\blue0;...}CR LF          (the 39 palette colours)
//   \pard\sa80 Text \b bold\b0 \cf13\ul\protect Link\cf0\ulnone\protect0\v Target\v0  more\par CR
//   LF
//   ...\par CR LF
//   }
//
// - fonts by first use, the default font first as \f0, at most 40;
// - colours are palette numbers (a colour outside the palette is the default);
// - every paragraph on its own line, ended by \par and CR LF; "\pard" and the
//   paragraph words only where the paragraph format changes, never "\pard"
//   alone (the word after it keeps the text from starting with a blank);
// - text bytes of 0x80 and above raw in the font's code page ("?" for a
//   character the code page lacks), "\", "{" and "}" escaped, TAB as \tab;
// - a link is one run: colour, \ul\protect, the text with no control word in
//   it, the resets and \protect0, then \v target\v0;
// - hidden text as \v ... \v0; pictures as the group they were read from, or
//   as a new metafile picture;
// - never \uc, \u, \highlight, \keepn or \viewkind.
#pragma once

#include <QFont>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <string>
#include <vector>

namespace qv {

struct RtfWriteOptions {
  // End the last paragraph with \par.  A fragment that does not end with a
  // paragraph break is written without it.
  bool finalParagraph = true;
};

struct RtfWriteResult {
  std::string rtf;
  std::vector<std::string> log;
  int paragraphs = 0;
  int pictures = 0;
  int links = 0;
};

// Pictures whose group text is longer than this are reported in the log.
constexpr size_t kLargePictureBytes = 4 * 1024 * 1024;

RtfWriteResult WriteRtf(const QTextDocument& doc, const RtfWriteOptions& options = {});
// A selection (clipboard): its own document in the given default font.
RtfWriteResult WriteRtfFragment(const QTextDocumentFragment& fragment, const QFont& defaultFont);

}  // namespace qv
