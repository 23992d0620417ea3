/*
 * Stores pixmaps at one common size, stretching those that differ without keeping their
 * proportions, and hands them out by index.
 */
#include "platform/ui/image_list.h"

namespace ui {

int ImageList::Add(const QPixmap& image) {
  images_.push_back(image.size() == QSize(width_, height_)
                        ? image
                        : image.scaled(width_, height_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  return Count() - 1;
}

QPixmap ImageList::Image(int index) const {
  return index >= 0 && index < Count() ? images_[static_cast<size_t>(index)] : QPixmap();
}

}  // namespace ui
