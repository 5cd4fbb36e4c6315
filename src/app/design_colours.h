#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

namespace vev::app {

// The design draws blue and red texts for a light grey window. On a dark desktop palette they
// would vanish, so each is kept as designed while it stays readable on the background it is drawn
// on, and is otherwise mixed toward white (or black) until it reads comfortably again.

// The contrast of two colours as WCAG measures it: 1 (none) to 21 (black on white).
[[nodiscard]] double ContrastRatio(const QColor& a, const QColor& b);

// Below this a text counts as unreadable. The design's own red on its grey window is about 3.5.
inline constexpr double kReadableContrast = 3.0;
// What an unreadable colour is lifted to: the contrast asked of small text.
inline constexpr double kComfortableContrast = 4.5;

// colour when it is readable on background; otherwise colour mixed with white on a dark background
// (black on a light one) just far enough to reach kComfortableContrast.
[[nodiscard]] QColor ReadableOn(const QColor& colour, const QColor& background);

// Sets role of the widget's palette to the design colour, made readable on the colour the text of
// that role is drawn on (Base for Text, else Window). The design colour is kept with the widget.
void SetDesignColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour);

// Makes the design colours of window and its children readable again whenever the application's
// palette changes (a desktop switching to a dark theme while the program runs).
void KeepDesignColoursReadable(QWidget* window);

}  // namespace vev::app
