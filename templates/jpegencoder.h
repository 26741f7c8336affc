// The JPEG encoder of exported pictures: what the picture decoder returns,
// laid on the white page, as a ".jpg" file.
#pragma once

#include <string>

#include "model/picture.h"

namespace qv {

// Baseline JPEG at quality 75 into `out`; transparent pixels are blended
// onto white as a page shows them (straight sRGB values, like the editor).
bool EncodeJpeg(const TRgbaImage& image, std::string& out, std::string& error);

}  // namespace qv
