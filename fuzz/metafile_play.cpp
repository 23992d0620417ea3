// The WMF/EMF player on arbitrary bytes, three ways into a small picture:
// as they are (their own header says what they are), as the records of an
// enhanced metafile behind a sound header, and as the records of a placeable
// Windows metafile behind a sound header. A clear exception is a pass.
#include <QByteArray>
#include <QGuiApplication>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/formats/bcm_io.h"
#include "imaging/imaging_limits.h"
#include "imaging/qt/metafile_player.h"
#include "imaging/qt/tests/metafile_builders.h"
#include "platform/base/exception.h"

namespace {

constexpr int kWidth = 48;
constexpr int kHeight = 32;

void Play(const std::vector<uint8_t>& metafile) {
  imaging::TDibGraphic picture;
  picture.NewImage(kWidth, kHeight, imaging::ifTrueColor, nullptr, 96, 96);
  try {
    imaging::PlayMetafile(metafile, picture);
  } catch (const base::Exception&) {
  }
}

// The header record of an enhanced metafile of the picture's size, then the
// bytes; the header's whole-file size covers them.
std::vector<uint8_t> AsEmfRecords(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes = imaging::testing::EmfBuilder(kWidth, kHeight).Bytes();
  bytes.resize(88);
  bytes.insert(bytes.end(), data, data + size);
  imaging::StoreLe32(&bytes[48], static_cast<uint32_t>(bytes.size()));
  return bytes;
}

// The placeable and standard headers of a Windows metafile whose box is the
// picture's size at 96 units per inch, then the bytes (to whole words); the
// standard header's size in words covers them.
std::vector<uint8_t> AsWmfRecords(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes = imaging::testing::WmfBuilder(kWidth, kHeight, 96, 16).Bytes();
  bytes.resize(40);
  bytes.insert(bytes.end(), data, data + size);
  if (bytes.size() % 2) bytes.push_back(0);
  imaging::StoreLe32(&bytes[28], static_cast<uint32_t>((bytes.size() - 22) / 2));
  return bytes;
}

}  // namespace

// Fontconfig keeps its configuration until FcFini, which Qt never calls.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

// Qt gets arguments of its own: the fuzzer's are not for it.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "fuzz_metafile_play";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* application = new QGuiApplication(argc, argv);
  (void)application;
  imaging::SetImagingLimits({int64_t{16} << 20});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Play(std::vector<uint8_t>(data, data + size));
  Play(AsEmfRecords(data, size));
  Play(AsWmfRecords(data, size));
  return 0;
}
