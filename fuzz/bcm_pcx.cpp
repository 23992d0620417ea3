// The PCX reader of the codec module, through its picture class.
#include "fuzz/picture_reader.h"
#include "imaging/formats/pcx_graphic.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::LimitPictures();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzing::ReadPicture<imaging::TPcxGraphic>(data, size);
}
