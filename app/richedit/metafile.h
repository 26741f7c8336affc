// Pictures of the section editors: new pictures are stored as a Windows
// metafile that holds the bitmap (a METAHEADER, SETWINDOWORG, SETWINDOWEXT, one
// STRETCHDIB with the bitmap, EOF; no placeable header), in the one picture
// group form the exporters read:
//   {\pict\wmetafile8\picwN\pichN\picwgoalN\pichgoalN <hex>}
// with \picw/\pich in HIMETRIC and the goal sizes in twips.  Pictures read
// from RTF are shown as the picture decoder of model/ reads them, the one the
// HTML export writes, so both show the same picture.
#pragma once

#include <QImage>

#include <string>

#include "model/picture.h"
#include "model/rtfpicture.h"

namespace qv {

// The metafile bytes of an image (24-bit bitmap, larger images scaled to fit
// the metafile's 16-bit sizes).
std::string EncodeWmf(const QImage& image);
// The picture group of a new picture.
std::string EncodeMetafilePicture(const QImage& image);
// The image a picture shows (DecodeRtfPicture); a null image when its kind
// cannot be shown (device-dependent bitmaps, metafiles drawn with vector
// records).
QImage DecodePicture(const RtfPicture& picture);
// A decoded picture as a QImage (a deep copy, with its alpha).
QImage ToQImage(const TRgbaImage& image);

}  // namespace qv
