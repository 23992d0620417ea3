// The DCX page table and its PCX pages, every page loaded as a frame.
#include "fuzz/picture_reader.h"
#include "imaging/formats/dcx_graphic.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::LimitPictures();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzing::ReadPicture<imaging::TDcxGraphic>(data, size);
}
