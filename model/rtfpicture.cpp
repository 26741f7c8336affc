/*
 * Walks an RTF group token by token to pull out its first picture, then works out that picture's
 * size in twips. The scan counts brace depth, locks onto the depth where \pict opens, and from
 * there gathers format, dimensions and bytes until that group closes. The size step relies on
 * those fields alone and never looks at the bytes.
 */
#include "model/rtfpicture.h"

#include <algorithm>

#include "model/rtfreader.h"
#include "platform/textutil.h"

namespace qv {

RtfPicture ParseRtfPicture(std::string_view group) {
  RtfPicture pic;
  RtfTokenizer tok(group);
  size_t depth = 0;
  size_t pictDepth = 0;  // depth of the \pict group being read, 0 = none yet
  bool fresh = false;    // the current group has seen no word yet
  int pendingNibble = -1;
  for (;;) {
    RtfToken t = tok.Next();
    if (t.type == RtfTokenType::End) break;
    switch (t.type) {
      case RtfTokenType::GroupOpen:
        ++depth;
        fresh = true;
        continue;
      case RtfTokenType::GroupClose:
        // Returning here leaves later pictures unread; input that ends before this brace still
        // yields what was gathered.
        if (pictDepth && depth == pictDepth) return pic;
        if (depth > 0) --depth;
        fresh = false;
        continue;
      case RtfTokenType::ControlSymbol:
        continue;  // "\*" keeps the group fresh
      default:
        break;
    }
    if (!pictDepth) {
      // \pict counts only as a group's first word, so depth is at least 1 here and pictDepth can
      // use 0 for none.
      if (t.type == RtfTokenType::ControlWord && fresh && t.text == "pict") {
        pictDepth = depth;
        pic.format = RtfPictureFormat::Other;
      } else {
        tok.PassBinary(t);
      }
      fresh = false;
      continue;
    }
    fresh = false;
    if (depth != pictDepth) {  // nested groups of the picture (\picprop, \blipuid)
      // Raw \bin bytes may contain braces, which would upset the depth count if read as tokens.
      tok.PassBinary(t);
      continue;
    }
    if (t.type == RtfTokenType::ControlWord) {
      std::string_view w = t.text;
      int p = t.param;
      if (w == "wmetafile")
        pic.format = RtfPictureFormat::Wmf;
      else if (w == "emfblip")
        pic.format = RtfPictureFormat::Emf;
      else if (w == "pngblip")
        pic.format = RtfPictureFormat::Png;
      else if (w == "jpegblip")
        pic.format = RtfPictureFormat::Jpeg;
      else if (w == "dibitmap")
        pic.format = RtfPictureFormat::Dib;
      else if (w == "wbitmap")
        pic.format = RtfPictureFormat::Ddb;
      else if (w == "picw")
        pic.picw = std::max(p, 0);
      else if (w == "pich")
        pic.pich = std::max(p, 0);
      else if (w == "picwgoal")
        pic.goalw = std::max(p, 0);
      else if (w == "pichgoal")
        pic.goalh = std::max(p, 0);
      else if (w == "picscalex")
        pic.scalex = std::clamp(p, 1, 10000);
      else if (w == "picscaley")
        pic.scaley = std::clamp(p, 1, 10000);
      else if (w == "bin" && p > 0)
        pic.data += tok.TakeBinary(static_cast<size_t>(p)).text;
    } else if (t.type == RtfTokenType::Text) {
      for (char c : t.text) {
        int h = AsciiHexValue(c);
        // Line breaks and blanks are skipped without losing a pending digit, so a pair may span
        // tokens: "4", then "D", gives 4 * 16 + 13 = 77. An unpaired last digit adds no byte.
        if (h < 0) continue;
        if (pendingNibble < 0) {
          pendingNibble = h;
        } else {
          pic.data += static_cast<char>(pendingNibble * 16 + h);
          pendingNibble = -1;
        }
      }
    }
  }
  return pic;
}

void RtfPictureSize(const RtfPicture& p, int& widthTwips, int& heightTwips) {
  // 64-bit arithmetic keeps large dimensions from overflowing before the clamp.
  long long w = p.goalw, h = p.goalh;
  bool metafile = p.format == RtfPictureFormat::Wmf || p.format == RtfPictureFormat::Emf;
  // HIMETRIC (0.01 mm) to twips: * 1440 / 2540; pixels (96 dpi) to twips: * 15.
  if (w <= 0) w = metafile ? p.picw * 1440LL / 2540 : p.picw * 15LL;
  if (h <= 0) h = metafile ? p.pich * 1440LL / 2540 : p.pich * 15LL;
  // Scaling applies to either source: a metafile width of 2540 gives 1440 twips, and 720 at 50
  // percent.
  w = w * p.scalex / 100;
  h = h * p.scaley / 100;
  widthTwips = static_cast<int>(std::clamp(w, 0LL, 1LL << 24));
  heightTwips = static_cast<int>(std::clamp(h, 0LL, 1LL << 24));
}

}  // namespace qv
