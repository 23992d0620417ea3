/*
 * Turns a metafile into pixels by handing its bytes to an installed player, and a picture into an
 * enhanced metafile through WriteEmfOfPicture. A player must have been set with SetMetafilePlayer
 * before the first read.
 */
#include "imaging/formats/metafile_graphic.h"

#include "imaging/formats/bcm_graphic.h"
#include "imaging/formats/bcm_io.h"
#include "imaging/formats/emf_writer.h"
#include "imaging/formats/metafile_header.h"
#include "imaging/graphic_registry.h"
#include "imaging/imaging_limits.h"
#include "platform/base/installed_hook.h"

namespace imaging {
namespace {

base::TInstalledHook<TMetafilePlayer> installed_player;

}  // namespace

void SetMetafilePlayer(TMetafilePlayer player) { installed_player.Set(std::move(player)); }

bool TMetaFileGraphic::CanLoadFromStream(base::TStream& stream) {
  uint8_t head[100];
  if (PeekBytes(stream, head, sizeof head) && LoadLe32(head) == 1 && LoadLe32(head + 40) == kEmfSignature)
    return true;
  // Four bytes are enough here, so a placeable file shorter than 100 bytes is still recognised. A
  // plain WMF is not, although ReadImage can parse one.
  return PeekBytes(stream, head, 4) && LoadLe32(head) == kPlaceableKey;
}

void TMetaFileGraphic::ReadImage(base::TStream& stream, int /*image_index*/) {
  FirePictureProgress(*this, 0);
  const int64_t rest = stream.Size() - stream.Position();
  std::vector<uint8_t> bytes(static_cast<size_t>(CheckedBufferBytes(rest > 0 ? rest : 1, 1)));
  // Cuts the buffer to what was really read. At the end of the stream one byte is allocated and
  // none read, so the parser gets an empty vector and raises its "not valid" error.
  bytes.resize(static_cast<size_t>(std::max<int64_t>(0, stream.Read(bytes.data(), rest))));
  const TMetafileHeader header = ParseMetafileHeader(bytes);
  const TMetafilePlayer player = installed_player.Get();
  // Checked after the header, so a broken file is reported as such even without a player, and
  // before NewImage, so the old picture survives.
  if (!player) throw EDedaravuError("No metafile player is installed");
  FirePictureProgress(*this, 95);
  NewImage(header.width, header.height, ifTrueColor, nullptr, 0, 0);
  Fill(background_color_);
  player(bytes, *this);
  FirePictureProgress(*this, 100);
}

void TMetaFileGraphic::SaveToStream(base::TStream& stream) {
  FirePictureProgress(*this, 0);
  FirePictureProgress(*this, 5);
  WriteEmfOfPicture(stream, *this);
  FirePictureProgress(*this, 100);
}

void RegisterMetaFileGraphic() {
  RegisterDibGraphicFormat("WMF", "Windows meta file", DibGraphicClassOf<TMetaFileGraphic>());
  RegisterDibGraphicFormat("EMF", "Enhanced meta file", DibGraphicClassOf<TMetaFileGraphic>());
}

}  // namespace imaging
