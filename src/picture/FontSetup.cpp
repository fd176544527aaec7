#include "picture/FontSetup.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>
#include <atomic>
#include <cstdlib>
#include <mutex>

namespace zelm {
namespace {

std::atomic<int> g_pixelsPerInch{96};

QString chooseSubstitute() {
  for (const char* family : {"Liberation Sans", "DejaVu Sans"}) {
    if (QFontDatabase::hasFamily(QString::fromLatin1(family))) return QString::fromLatin1(family);
  }
  // No preferred face: let the font configuration name its sans-serif face.
  QFont sans;
  sans.setStyleHint(QFont::SansSerif);
  sans.setFamilies({QStringLiteral("sans-serif")});
  return QFontInfo(sans).family();
}

}  // namespace

void SetScreenPixelsPerInch(int pixelsPerInch) {
  if (pixelsPerInch > 0) g_pixelsPerInch.store(pixelsPerInch, std::memory_order_relaxed);
}

int ScreenPixelsPerInch() {
  return g_pixelsPerInch.load(std::memory_order_relaxed);
}

std::int64_t CharacterHeightFor(int points) {
  const __int128 size = points == 0 ? kDefaultFontPoints : std::llabs(std::int64_t{points});
  // Rounded as the system's MulDiv rounds: halves away from zero.
  const __int128 height = (size * ScreenPixelsPerInch() * 2 + 72) / 144;
  return height < 1 ? 1 : static_cast<std::int64_t>(height);
}

void InstallFontSubstitution() {
  (void)LabelFontSubstitute();
}

QString LabelFontSubstitute() {
  static std::once_flag once;
  static QString substitute;
  std::call_once(once, [] {
    substitute = chooseSubstitute();
    QFont::insertSubstitution(QString::fromLatin1(kLabelFontFamily), substitute);
  });
  return substitute;
}

QFont LabelFont(int pixelHeight) {
  QFont font;
  // The substitute is named after the face itself, so the label keeps its face even where the
  // font configuration would map "MS Sans Serif" elsewhere first.
  font.setFamilies({QString::fromLatin1(kLabelFontFamily), LabelFontSubstitute()});
  font.setStyleHint(QFont::SansSerif, QFont::NoAntialias);
  font.setStyleStrategy(QFont::NoAntialias);
  font.setHintingPreference(QFont::PreferFullHinting);
  font.setWeight(QFont::Normal);
  font.setItalic(false);
  font.setPixelSize(pixelHeight < 1 ? 1 : pixelHeight);
  font.setKerning(false);
  return font;
}

}  // namespace zelm
