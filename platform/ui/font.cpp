/*
 * Builds QFont objects from form font values and registers fallback families for Windows face
 * names that are not installed.
 */
#include "platform/ui/font.h"

#include <algorithm>

#include <QStringList>

namespace ui {

void InstallFontSubstitutions() {
  // Liberation Sans keeps Arial's metrics, so designed layouts still fit.
  for (const char* face : {"Arial", "MS Sans Serif", "Small Fonts", "MS Shell Dlg"}) {
    QFont::insertSubstitutions(face, QStringList{QString("Liberation Sans"), QString("Arimo"), QString("DejaVu Sans")});
  }
}

QFont MakeFont(const std::string& name, int height, FontStyles styles, int size_pt) {
  QFont font(QString::fromStdString(name));
  if (size_pt > 0) {
    font.setPointSize(size_pt);
  } else if (height != 0) {
    // A negative height is used without its sign, -13 giving 13 pixels; a cell height is cut to
    // four fifths, 20 giving 16, with 1 as the floor.
    font.setPixelSize(height < 0 ? -height : std::max(1, height * 4 / 5));
  }
  font.setBold(styles & fsBold);
  font.setItalic(styles & fsItalic);
  font.setUnderline(styles & fsUnderline);
  font.setStrikeOut(styles & fsStrikeOut);
  return font;
}

}  // namespace ui
