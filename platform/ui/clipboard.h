// The clipboard's picture: copy, paste and whether one is there.
#pragma once

#include <QImage>

namespace ui {

bool ClipboardHasBitmap();
void CopyImageToClipboard(const QImage& image);
// A null image when the clipboard holds no picture.
QImage ClipboardImage();

}  // namespace ui
