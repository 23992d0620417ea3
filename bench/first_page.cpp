// Showing an album in the main window: selecting its navigation item opens
// the album, loads its list of 2,000 pictures, and draws the first page of
// 20 x 10 thumbnails (stored at the current size, so none is rebuilt), then
// the page is painted; beside decoding the same 200 stored BMP thumbnails
// with Qt and painting them onto an image of the same size. Each run opens
// the album anew: the one shown before is closed first, untimed.
//
// Usage: bench_first_page [pictures]   (default 2000)
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio.h"
#include "editor/album_schema.h"
#include "editor/main_window.h"
#include "engine/engine_state.h"
#include "imaging/qt/imaging_desktop.h"
#include "platform/base/ini.h"
#include "platform/ui/application.h"
#include "platform/ui/section_list_box.h"
#include "testing/temp_dir.h"

namespace {

constexpr int kAcross = 20, kDown = 10, kThumb = 80;

std::string Thumb(int i) {
  QImage image(kThumb, kThumb, QImage::Format_RGB888);
  image.fill(QColor((i * 37) % 256, (i * 91) % 256, (i * 13) % 256));
  QPainter(&image).drawLine(0, i % kThumb, kThumb - 1, kThumb - 1 - i % kThumb);
  return editor::ImageToBmp(image);
}

std::vector<std::string> WriteAlbum(const std::string& file, int n) {
  editor::CreateAlbumFile(file);
  engine::TSoloDatabase db;
  db.SetDatabaseName("maker");
  db.SetDatabaseFileName(file);
  db.Open();
  engine::TSoloTable t;
  t.SetDatabaseName("maker");
  editor::DefinePicturesTable(t);
  t.Open();
  std::vector<std::string> first_page;
  char name[32];
  for (int i = 0; i < n; ++i) {
    std::snprintf(name, sizeof name, "IMG_%05d.jpg", i);
    const std::string thumb = Thumb(i);
    if (i < kAcross * kDown) first_page.push_back(thumb);
    t.Append();
    t.SetFieldValues("FILENAME", std::string(name));
    t.SetFieldValues("CAPTION", std::string("Caption ") + name);
    t.SetFieldValues("FILESIZE", std::string("12.00"));
    t.SetFieldValues("PICDATE", base::Variant::Date(44000.0 + i % 365));
    t.SetFieldValues("THUMBSIZE", std::string("80x80"));
    t.SetFieldValues("THUMB", thumb);
    t.SetFieldValues("PICTURE", std::string(3000, 'p'));
    t.Post();
  }
  return first_page;
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 2000;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  test_support::TempDir dir;
  const std::string folder = dir.Path() + "/";
  const std::string album = folder + "big.alb";
  const std::vector<std::string> page = WriteAlbum(album, n);
  const std::string ini = folder + "tarvel.ini";
  base::WriteProfileString(ini, "THUMBS", "DisplayCountWidth", std::to_string(kAcross));
  base::WriteProfileString(ini, "THUMBS", "DisplayCountHeight", std::to_string(kDown));
  base::WriteProfileString(ini, "THUMBS", "Wallpaper", "");
  {
    int qt_argc = 1;
    char qt_name[] = "bench_first_page";
    char* qt_argv[] = {qt_name, nullptr};
    ui::Application app(qt_argc, qt_argv);
    imaging::InstallImagingDesktop();
    auto main = std::make_unique<editor::TMain_F>(editor::TEditorPaths{folder, ini},
                                                  std::vector<std::string>{});
    main->Created();
    main->Nav.InsertItem(1, editor::kItemAlbum, "Big", album, "", 0);
    main->LoadList();
    main->Grid()->resize(main->Grid()->Geometry().Extent());

    main->Section_L->OnSubItemClick(main->Section_L, 1, 0);
    std::printf("%d pictures, %d thumbnails on the first page, cell 200 %s\n", main->PictureCount(),
                main->Grid()->CellCount(), main->Grid()->CellAt(200).Filled ? "filled" : "empty");
    const editor::TGridGeometry g = main->Grid()->Geometry();
    QImage canvas(main->Grid()->size(), QImage::Format_RGB32);
    // The album shown before is closed outside the timing: closing belongs
    // to the album left, not to the one opened.
    double ours = 1e300;
    for (int run = 0; run < 5; ++run) {
      main->Slots.Slot1.Close();
      ours = std::min(ours, bench::BestSeconds(
                                [&] {
                                  main->Section_L->OnSubItemClick(main->Section_L, 1, 0);
                                  main->Grid()->grab();
                                },
                                1));
    }
    const double reference = bench::BestSeconds(
        [&] {
          QPainter p(&canvas);
          p.fillRect(canvas.rect(), Qt::white);
          for (size_t i = 0; i < page.size(); ++i) {
            const QImage thumb = QImage::fromData(
                reinterpret_cast<const uchar*>(page[i].data()), static_cast<int>(page[i].size()), "BMP");
            p.drawImage(g.ThumbRect(static_cast<int>(i) + 1).topLeft(), thumb);
          }
        });
    bench::PrintRatio("first_page_vs_bare_paint", ours, reference);
    main->Destroy();
  }
  engine::ShutdownEngine();
  return 0;
}
