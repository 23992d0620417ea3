// A list of equally sized images that controls draw by index.
#pragma once

#include <vector>

#include <QPixmap>

namespace ui {

class ImageList {
 public:
  ImageList(int width = 16, int height = 16) : width_(width), height_(height) {}
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Count() const { return static_cast<int>(images_.size()); }
  // Scaled to the list's size; returns the new index.
  int Add(const QPixmap& image);
  void Clear() { images_.clear(); }
  // A null pixmap for an index out of range.
  QPixmap Image(int index) const;

 private:
  int width_;
  int height_;
  std::vector<QPixmap> images_;
};

}  // namespace ui
