// Fixture pictures of the transfer's tests: solid colours written by Qt's
// own encoders, so our readers meet files they did not write.
#pragma once

#include <QImage>
#include <gtest/gtest.h>

#include <string>

#include "platform/base/fs.h"
#include "platform/base/strings.h"

namespace editor_test {

// A w x h picture of one colour in the format of the path's extension
// (.jpg, .bmp, anything else PNG).
inline void SolidPicture(const std::string& path, QRgb colour, int w = 40, int h = 30) {
  QImage image(w, h, QImage::Format_RGB888);
  image.fill(colour);
  const std::string ext = base::LowerCase(base::ExtractFileExt(path));
  ASSERT_TRUE(image.save(QString::fromStdString(path), ext == ".jpg" ? "JPG" : ext == ".bmp" ? "BMP" : "PNG"));
}

}  // namespace editor_test
