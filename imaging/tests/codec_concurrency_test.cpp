// Two threads decoding at once, as the read-ahead thread does beside the
// GUI thread: the codec glue keeps no shared state (run under the thread
// sanitizer to see it).
#include <gtest/gtest.h>

#include <thread>

#include "imaging/formats/jpeg_graphic.h"
#include "imaging/formats/png_graphic.h"
#include "imaging/formats/tiff_graphic.h"
#include "imaging/tests/codec_test_support.h"

namespace imaging {
namespace {

using namespace imaging::testing;

template <class Graphic>
std::vector<uint8_t> Encoded(TImageFormat format) {
  Graphic g;
  FillPattern(g, 64, 48, format);
  return SaveBytes(g);
}

TEST(CodecConcurrency, TwoThreadsDecodeEveryFormatAtOnce) {
  const std::vector<uint8_t> jpeg = Encoded<TJpegGraphic>(ifTrueColor);
  const std::vector<uint8_t> png = Encoded<TPngGraphic>(ifColor256);
  const std::vector<uint8_t> tiff = Encoded<TTiffGraphic>(ifBlackWhite);
  auto work = [&](int rounds, bool* ok) {
    for (int i = 0; i < rounds; ++i) {
      TJpegGraphic j;
      TPngGraphic p;
      TTiffGraphic t;
      LoadBytes(j, jpeg);
      LoadBytes(p, png);
      LoadBytes(t, tiff);
      t.SetCompression(tcZLib);
      SaveBytes(t);
      if (j.Width() != 64 || p.Height() != 48 || t.ImageFormat() != ifBlackWhite) *ok = false;
    }
  };
  bool first = true, second = true;
  std::thread other(work, 20, &second);
  work(20, &first);
  other.join();
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
}

}  // namespace
}  // namespace imaging
