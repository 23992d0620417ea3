// The picture view at work: a 24-megapixel (6000 x 4000) JPEG file loaded
// into a view at FitToPage in a 1920 x 1080 window and painted, beside
// QImageReader reading the same file and QPainter drawing it scaled into a
// window-sized image, in the same run (Qt's offscreen platform).
#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/photo_picture.h"
#include "bench/ratio.h"
#include "imaging/formats/jpeg_graphic.h"
#include "imaging/graphic_registry.h"
#include "imaging/qt/image_scroll_box.h"
#include "imaging/qt/imaging_desktop.h"
#include "testing/temp_dir.h"

namespace {

constexpr int kWidth = 6000, kHeight = 4000, kWindowWidth = 1920, kWindowHeight = 1080;

void WritePhoto(const std::string& path) {
  imaging::TJpegGraphic photo;
  bench::FillPhoto(photo, kWidth, kHeight);
  photo.SetQuality(80);
  photo.SaveToFile(path);
}

}  // namespace

int main(int argc, char** argv) {
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  imaging::InstallImagingDesktop();
  imaging::RegisterJpegGraphic();

  const test_support::TempDir folder("tarvel-bench-view");
  const std::string path = folder / "photo.jpg";
  WritePhoto(path);

  QWidget window;
  window.resize(kWindowWidth, kWindowHeight);
  auto* view = new imaging::TImageScrollBox(&window);
  view->setGeometry(0, 0, kWindowWidth, kWindowHeight);
  view->SetCentered(true);
  view->SetZoomMode(imaging::zmFitToPage);
  window.show();
  QApplication::processEvents();

  const double ours = bench::BestSeconds([&] {
    view->LoadFromFile(path, 1);
    view->repaint();
  }, 3);
  const double reference = bench::BestSeconds([&] {
    QImageReader reader(QString::fromStdString(path));
    const QImage image = reader.read();
    QImage target(kWindowWidth, kWindowHeight, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&target);
    const QSize fitted = image.size().scaled(target.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRect(QPoint((kWindowWidth - fitted.width()) / 2, (kWindowHeight - fitted.height()) / 2), fitted),
                      image);
  }, 3);
  std::printf("# view %.4f s, QImageReader + QPainter %.4f s (display %d x %d)\n", ours, reference,
              view->DisplayGraphic().Width(), view->DisplayGraphic().Height());
  bench::PrintRatio("view_load_fit", ours, reference);
  return 0;
}
