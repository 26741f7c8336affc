// The picture of a kept RTF group: {\pict ...}, {\*\shppict {\pict ...}} or
// {\object ... {\result {\pict ...}}}.  Headless: the editor shows it, the
// exporters can write it.
#pragma once

#include <string>
#include <string_view>

namespace qv {

enum class RtfPictureFormat { None, Wmf, Emf, Png, Jpeg, Dib, Ddb, Other };

struct RtfPicture {
  RtfPictureFormat format = RtfPictureFormat::None;  // None: the group holds no \pict
  int picw = 0, pich = 0;          // \picw, \pich: HIMETRIC for metafiles, pixels for bitmaps
  int goalw = 0, goalh = 0;        // \picwgoal, \pichgoal: twips, 0 when not given
  int scalex = 100, scaley = 100;  // \picscalex, \picscaley: percent
  std::string data;                // the picture bytes (hex or \bin decoded)
};

// The first \pict group of `group` (nested groups searched in order).
RtfPicture ParseRtfPicture(std::string_view group);

// Displayed size in twips: the goal size (or the picture size converted) times
// the scale.  Never negative.
void RtfPictureSize(const RtfPicture& p, int& widthTwips, int& heightTwips);

}  // namespace qv
