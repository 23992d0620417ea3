// Stand-alone shows for the player's tests: an album of solid-colour PNG
// pictures joined by the engine to a stand-in program, in a sandbox folder.
#pragma once

#include <QBuffer>
#include <QImage>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editor/shared/exe_mod.h"
#include "editor/tests/editor_fixture.h"
#include "engine/database/database.h"
#include "engine/dataset/solo_table.h"
#include "platform/base/variant.h"
#include "platform/data/dataset.h"

namespace player_test {

struct ShowPicture {
  editor_test::PictureRow row;
  QColor colour = Qt::red;
  int width = 40, height = 30;
};

inline std::string Png(const QColor& colour, int width, int height) {
  QImage image(width, height, QImage::Format_RGB888);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

using editor_test::ReadAll;
using editor_test::WriteAll;

// The bytes standing for the player program in front of the album.
inline std::string StubProgram() { return std::string(3000, '\x7f') + "stand-in player"; }

// album.alb and show.exe (stub + album) in `folder` (ending with '/').
inline std::string MakeShow(const std::string& folder, const std::vector<ShowPicture>& pictures,
                            const std::string& password = "") {
  const std::string album = folder + "album.alb";
  std::vector<editor_test::PictureRow> rows;
  for (const ShowPicture& p : pictures) rows.push_back(p.row);
  editor_test::MakeAlbum(album, password, rows);
  engine::TSoloDatabase db;
  db.SetDatabaseName("show_maker");
  db.SetDatabaseFileName(album);
  db.SetPassword(password);
  db.Open();
  {
    engine::TSoloTable t;
    t.SetDatabaseName("show_maker");
    editor::DefinePicturesTable(t);
    t.Open();
    for (const ShowPicture& p : pictures) {
      const base::Variant key = base::Variant::Array({p.row.category, p.row.file});
      if (!t.Locate("CATEGORY;FILENAME", key, data::loCaseInsensitive)) continue;
      t.Edit();
      t.SetFieldValues("PICTURE", Png(p.colour, p.width, p.height));
      t.Post();
    }
    t.Close();
  }
  const std::string stub = folder + "stub.bin", show = folder + "show.exe";
  WriteAll(stub, StubProgram());
  db.MakeSFX(stub, show);
  db.Close();
  return show;
}

}  // namespace player_test
