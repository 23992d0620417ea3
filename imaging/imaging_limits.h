// The one size policy of the imaging library.
//
// Every picture is made through TDibGraphic::NewImage, and every buffer whose
// size comes from file data (a row buffer, a strip, a raster, a contributor
// list) is checked here first. Sizes are computed in 64 bits; a request that
// is empty, negative or larger than the cap raises EOutOfResources
// "Out of resources" before anything is allocated.
#pragma once

#include <cstdint>

namespace imaging {

struct ImagingLimits {
  // Bytes of pixel memory of one picture, and of any single buffer derived
  // from file data. The fuzzing build starts with 16 MiB instead, so that a
  // hostile header cannot make the fuzzer run out of memory.
  int64_t max_picture_bytes = int64_t{1} << 30;
};

// The limits in force for the whole program (safe to read from any thread).
ImagingLimits GetImagingLimits();
void SetImagingLimits(const ImagingLimits& limits);

// Bytes of a picture of width x height at the given bits per pixel, rows
// padded to 4 bytes. Raises EOutOfResources when width or height is below 1
// or the result exceeds the cap.
int64_t CheckedPictureBytes(int64_t width, int64_t height, int bits_per_pixel);

// count x element_size in 64 bits, refused like a picture when negative or
// beyond the cap. Answers the byte count.
int64_t CheckedBufferBytes(int64_t count, int64_t element_size);

}  // namespace imaging
