#pragma once

#include <QFont>

namespace vev::app {

// Maps the design's font faces onto fonts a Linux desktop has, with a CJK fallback everywhere.
void InstallFontSubstitutions();

// A font of the given face and character height in pixels (the design's "height -14").
QFont DesignFont(const QString& family, int pixel_height);

// Point size from a character height and back at the design's 96 pixels per inch, both taken to
// the nearest whole number with halves away from zero (height 14 is 11 points, 9 points is 12).
int PointsFromPixelHeight(int pixel_height);
int PixelHeightFromPoints(int points);

}  // namespace vev::app
