/*
 * Makes font names and sizes from the design usable with the fonts installed here. Substitutions
 * are registered with Qt by face name, so a font made later with such a name falls back to them;
 * the size helpers convert between pixels and points.
 */
#include "app/font_setup.h"

#include <QFontDatabase>
#include <QStringList>

namespace vev::app {
namespace {

constexpr int kDesignDpi = 96;

// Integer division with the quotient rounded to nearest, halves away from zero.
int RoundedDiv(int num, int den) {
  const int half = den / 2;
  // Division truncates toward zero, so a negative number is rounded as its positive twin and
  // negated: -1008 / 96 becomes -(1056 / 96) = -11.
  return num >= 0 ? (num + half) / den : -((-num + half) / den);
}

QStringList CjkFamilies() {
  const QStringList candidates = {"WenQuanYi Micro Hei", "Noto Sans CJK SC", "Noto Sans SC",
                                  "Noto Serif CJK SC", "Droid Sans Fallback"};
  const QStringList installed = QFontDatabase::families();
  QStringList found;
  // The candidates' order is kept, so it sets the order of preference.
  for (const QString& family : candidates) {
    if (installed.contains(family, Qt::CaseInsensitive)) found << family;
  }
  return found;
}

}  // namespace

void InstallFontSubstitutions() {
  const QStringList cjk = CjkFamilies();
  const QString sans = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  QFont::insertSubstitutions(QStringLiteral("宋体"), cjk);
  QFont::insertSubstitutions(QStringLiteral("SimSun"), cjk);
  for (const char* face : {"MS Sans Serif", "Dotum"}) {
    QFont::insertSubstitutions(QString::fromLatin1(face), QStringList{sans} + cjk);
  }
}

QFont DesignFont(const QString& family, int pixel_height) {
  QFont font(family);
  font.setPixelSize(pixel_height);
  return font;
}

int PointsFromPixelHeight(int pixel_height) {
  return RoundedDiv(pixel_height * 72, kDesignDpi);
}

int PixelHeightFromPoints(int points) {
  return RoundedDiv(points * kDesignDpi, 72);
}

}  // namespace vev::app
