/*
 * Checks the registry that links file extensions and stream contents to graphic classes.
 * Registrations feed three uses: lookup by name, lookup by asking the classes' stream probes, and
 * the texts for file dialogs. The registry is shared by the process, so the fixture replaces its
 * contents with two small formats and restores the earlier ones afterwards.
 */
#include "imaging/graphic_registry.h"

#include <gtest/gtest.h>

#include <cstring>

#include "imaging/tests/probe_harness.h"

namespace imaging {
namespace {

// Two stand-in formats with magic bytes "TT" and "PPPP".
class TTwoByteGraphic : public TDibGraphic {
 public:
  static constexpr const char* kClassName = "TTwoByteGraphic";
  static bool CanLoadFromStream(base::TStream& s) {
    char magic[2];
    // The length check comes first, so the buffer is not compared when the stream is too short to
    // fill it. Peeking leaves the stream where it was, which the next probe relies on.
    return PeekBytes(s, magic, 2) && std::memcmp(magic, "TT", 2) == 0;
  }
  // Reports this class as the object's own type, so a picture created through the registry can be
  // identified by its class name.
  TDibGraphicClass ClassType() const override { return DibGraphicClassOf<TTwoByteGraphic>(); }
};

class TFourByteGraphic : public TDibGraphic {
 public:
  static constexpr const char* kClassName = "TFourByteGraphic";
  static bool CanLoadFromStream(base::TStream& s) {
    char magic[4];
    return PeekBytes(s, magic, 4) && std::memcmp(magic, "PPPP", 4) == 0;
  }
  TDibGraphicClass ClassType() const override { return DibGraphicClassOf<TFourByteGraphic>(); }
};

class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    // The entries are copied before the registry is cleared, since TearDown needs them.
    saved_ = RegisteredGraphicFormats();
    ClearDibGraphicRegistry();
    // One class is registered under two extensions, in mixed case, so the tests can show that
    // lookups ignore case and that the texts list both entries.
    RegisterDibGraphicFormat("tif", "TIFF file", DibGraphicClassOf<TTwoByteGraphic>());
    RegisterDibGraphicFormat("TIFF", "TIFF file", DibGraphicClassOf<TTwoByteGraphic>());
    RegisterDibGraphicFormat("PNG", "Portable Network Graphic", DibGraphicClassOf<TFourByteGraphic>());
  }
  void TearDown() override {
    ClearDibGraphicRegistry();
    // Registers the saved formats in their earlier order, because that order affects the lists and
    // the order of the probes.
    for (const TGraphicFormat& f : saved_) RegisterDibGraphicFormat(f.Extension, f.Description, f.GraphicClass);
  }

  std::vector<TGraphicFormat> saved_;
};

TEST_F(Registry, NamesPathsAndExtensionsFindTheirClass) {
  const TDibGraphicClass tiff = DibGraphicClassOf<TTwoByteGraphic>();
  const TDibGraphicClass png = DibGraphicClassOf<TFourByteGraphic>();
  const struct {
    const char* name;
    TDibGraphicClass expected;
  } cases[] = {
      {"/home/u/Holiday.TIFF", tiff}, {"x.tif", tiff},   {"png", png},     {".png", png},
      {"*.PNG", png},                 {"a.b.png", png},  {"README", nullptr},
      {"/home/u/my.dir/picture", nullptr},   // the only dot is in a folder name
      {"/home/u/my.png/tif", nullptr},       {"photo.txt", nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(FindDibGraphicClass(c.name), c.expected) << c.name;
}

TEST_F(Registry, CreateByNameMakesTheClassOrNamesTheExtension) {
  EXPECT_STREQ(CreateDibGraphicByName("/a/b.tiff")->ClassName(), "TTwoByteGraphic");
  const struct {
    const char* name;
    const char* message;
  } cases[] = {
      {"notes.txt", "Graphic files of .txt format are not supported or not registered"},
      {"/x/README", "Graphic files of  format are not supported or not registered"},
      {"/x.y/README", "Graphic files of  format are not supported or not registered"},
  };
  for (const auto& c : cases) {
    try {
      CreateDibGraphicByName(c.name);
      ADD_FAILURE() << c.name;
    } catch (const EDedaravuError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST_F(Registry, StreamProbesAreAskedInOrderAndLeaveThePosition) {
  base::TMemoryStream stream(std::vector<uint8_t>{'x', 'P', 'P', 'P', 'P'});
  // Probing starts at the current position and not at the start of the stream, so the leading x is
  // skipped and four P bytes follow.
  stream.SetPosition(1);
  EXPECT_EQ(FindDibGraphicClassByStream(stream), DibGraphicClassOf<TFourByteGraphic>());
  EXPECT_EQ(stream.Position(), 1);
  // Three bytes remain from here, too few for the four-byte probe. The position must survive a
  // failed search as well.
  stream.SetPosition(2);
  EXPECT_EQ(FindDibGraphicClassByStream(stream), nullptr);
  EXPECT_EQ(stream.Position(), 2);
}

TEST(ProbeHarness, ShortStreamsAnswerFalseAndKeepThePosition) {
  testing::ExpectProbeKeepsPosition(&TFourByteGraphic::CanLoadFromStream, {'P', 'P', 'P', 'P', 0}, 4);
  // Five bytes are enough for the probe to read, so it is the contents that are refused and not
  // the length.
  testing::ExpectProbeRefuses(&TFourByteGraphic::CanLoadFromStream, {'T', 'T', 0, 0, 0});
}

TEST_F(Registry, FilterAndMaskListEveryRegistration) {
  // The filter follows the order of registration, and a class with two extensions gets two
  // entries. The mask below lists the same extensions in reverse, and both write them in lower
  // case.
  EXPECT_EQ(GraphicFilter(),
            "All (*.tif *.tiff *.png);;TIFF file (*.tif);;TIFF file (*.tiff);;Portable Network Graphic (*.png)");
  EXPECT_EQ(GraphicFileMask(), "*.png;*.tiff;*.tif");
}

}  // namespace
}  // namespace imaging
