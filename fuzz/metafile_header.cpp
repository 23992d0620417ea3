// The metafile picture's reading up to the player: the EMF and WMF headers,
// the sizes they give and the picture made from them. The player's records
// have a target of their own (metafile_play).
#include <vector>

#include "fuzz/picture_reader.h"
#include "imaging/formats/metafile_graphic.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::LimitPictures();
  imaging::SetMetafilePlayer([](const std::vector<uint8_t>&, imaging::TDibGraphic&) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzing::ReadPicture<imaging::TMetaFileGraphic>(data, size);
}
