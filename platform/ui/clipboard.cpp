/*
 * Exchanges pictures with the Qt clipboard; pasting first checks that an image is on offer and
 * otherwise returns a null one.
 */
#include "platform/ui/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace ui {

bool ClipboardHasBitmap() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data && data->hasImage();
}

void CopyImageToClipboard(const QImage& image) { QGuiApplication::clipboard()->setImage(image); }

QImage ClipboardImage() {
  return ClipboardHasBitmap() ? QGuiApplication::clipboard()->image() : QImage();
}

}  // namespace ui
