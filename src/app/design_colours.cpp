/*
 * Keeps coloured texts legible on whatever palette the desktop uses. SetDesignColour() stores the
 * wanted colour as a dynamic property of the widget and puts a readable version of it into the
 * widget's palette. When the application palette changes, a watcher on the window goes through the
 * window and its children and works the shown colours out again from the stored ones. Since the
 * stored colour is never overwritten by an adapted one, repeated changes do not add up, and a
 * light palette brings the design back.
 */
#include "app/design_colours.h"

#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace vev::app {
namespace {

constexpr char kPropertyPrefix[] = "vev_design_colour_";

double Linear(double channel) {
  return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& colour) {
  return 0.2126 * Linear(colour.redF()) + 0.7152 * Linear(colour.greenF()) +
         0.0722 * Linear(colour.blueF());
}

// A share of 0 gives from and 1 gives to. Alpha is not carried over; the result is opaque.
QColor Mixed(const QColor& from, const QColor& to, double share) {
  const auto mix = [share](double a, double b) { return a + (b - a) * share; };
  return QColor::fromRgbF(static_cast<float>(mix(from.redF(), to.redF())),
                          static_cast<float>(mix(from.greenF(), to.greenF())),
                          static_cast<float>(mix(from.blueF(), to.blueF())));
}

QByteArray PropertyName(QPalette::ColorRole role) {
  return QByteArray(kPropertyPrefix) + QByteArray::number(static_cast<int>(role));
}

void ApplyDesignColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
  QPalette palette = widget->palette();
  const QPalette::ColorRole ground = role == QPalette::Text ? QPalette::Base : QPalette::Window;
  palette.setColor(role, ReadableOn(colour, palette.color(ground)));
  widget->setPalette(palette);
}

void AdaptDesignColours(QWidget* root) {
  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  // findChildren() leaves out the root itself, which may have design colours too.
  widgets.prepend(root);
  for (QWidget* widget : widgets) {
    for (const QByteArray& name : widget->dynamicPropertyNames()) {
      if (!name.startsWith(kPropertyPrefix)) continue;
      // sizeof counts the closing null, hence the - 1; what is left of the name is the role's
      // number.
      const auto role =
          static_cast<QPalette::ColorRole>(name.mid(sizeof kPropertyPrefix - 1).toInt());
      ApplyDesignColour(widget, role, widget->property(name.constData()).value<QColor>());
    }
  }
}

// Every widget resolves the new palette as it receives the change, in no fixed order, so the
// colours are adapted once all have had it.
class PaletteWatcher : public QObject {
 public:
  explicit PaletteWatcher(QWidget* window) : QObject(window), window_(window) {
    window->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::ApplicationPaletteChange) {
      // Queued with the watcher as context, so the call is dropped if the window goes first.
      QMetaObject::invokeMethod(
          this, [this] { AdaptDesignColours(window_); }, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  QWidget* window_;
};

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
  const double first = Luminance(a);
  const double second = Luminance(b);
  // The added 0.05 also keeps the division defined when one colour is black.
  return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QColor ReadableOn(const QColor& colour, const QColor& background) {
  if (ContrastRatio(colour, background) >= kReadableContrast) return colour;
  const QColor far_end =
      ContrastRatio(Qt::white, background) >= ContrastRatio(Qt::black, background)
          ? QColor(Qt::white)
          : QColor(Qt::black);
  // Pure blue on black has a contrast of about 2.4, so it moves toward white in steps of 5 percent
  // and stops at step 8 with about 4.9. Step 20 would be far_end itself, which is returned after
  // the loop.
  constexpr int kSteps = 20;
  for (int step = 1; step < kSteps; ++step) {
    const QColor mixed = Mixed(colour, far_end, static_cast<double>(step) / kSteps);
    if (ContrastRatio(mixed, background) >= kComfortableContrast) return mixed;
  }
  return far_end;
}

void SetDesignColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
  widget->setProperty(PropertyName(role).constData(), colour);
  ApplyDesignColour(widget, role, colour);
}

void KeepDesignColoursReadable(QWidget* window) {
  // The watcher makes itself a child of the window, which deletes it.
  new PaletteWatcher(window);
}

}  // namespace vev::app
