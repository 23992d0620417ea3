// TDibGraphic: the picture in memory, a device-independent bitmap in one of
// six image formats with its palette, resolution and optional frames.
//
// Pixel memory layout (what the codecs decode into and the BMP writer writes
// as it is): rows bottom-up, each BytesPerLine() bytes (rounded up to 4);
// pixel row Y (0 = top) starts at Bits() + (Height - 1 - Y) x BytesPerLine().
// 1 bit: 8 pixels a byte, leftmost in the most significant bit; 4 bits: even
// X in the high nibble; 8 bits: one index a byte; 24 bits: blue, green, red.
// Padding bytes are zero after NewImage.
//
// Invariants while not empty: the header's planes are 1, compression BI_RGB,
// image size Height x BytesPerLine, colours used the palette's entry count (0
// for true colour), important colours 0, pixels per metre the resolution; the
// colour table equals LogPalette() with red and blue exchanged. A paletted
// picture has its converter; a true-colour one has none and an all-zero
// LogPalette().
//
// Subclass contract (one class per file format):
//   static constexpr const char* kClassName = "TPngGraphic";
//   static bool CanLoadFromStream(base::TStream& stream);   // the probe
//   TDibGraphicClass ClassType() const override { return DibGraphicClassOf<TPngGraphic>(); }
//   int GetImageCount(base::TStream& stream) override;      // when multi-image
//   void ReadImage(base::TStream& stream, int image_index) override;
//   void SaveToStream(base::TStream& stream) override;
//   void AppendToStream(base::TStream& stream) override;    // when multi-image
//   void OnNewImage() override;   // when a file option follows the image format
// The probe reads from the stream's current position and leaves the stream
// exactly where it found it, also when the stream is shorter than it needs
// (then it answers false): use PeekBytes. ReadImage starts at the current
// position and makes the picture through NewImage.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/dib_types.h"
#include "imaging/palette.h"
#include "imaging/picture_memory.h"
#include "imaging/progress.h"
#include "platform/base/stream.h"

namespace imaging {

class TDibGraphic;

// A picture class as a value: its name, the constructor of an empty picture
// of the class and its probe (the registry and Assign choose classes by it).
struct TDibGraphicClassInfo {
  const char* ClassName;
  std::unique_ptr<TDibGraphic> (*Create)();
  bool (*CanLoadFromStream)(base::TStream& stream);
};
using TDibGraphicClass = const TDibGraphicClassInfo*;

template <class T>
TDibGraphicClass DibGraphicClassOf() {
  static const TDibGraphicClassInfo info{
      T::kClassName, []() -> std::unique_ptr<TDibGraphic> { return std::make_unique<T>(); },
      &T::CanLoadFromStream};
  return &info;
}

// Reads count bytes from the current position and moves back to where the
// stream was. False (and nothing promised about buffer) when fewer bytes are
// there.
bool PeekBytes(base::TStream& stream, void* buffer, int64_t count);

// The frame timer, supplied by the desktop layer so that this library stays
// free of it. Created on the GUI thread the first time animation starts.
class TFrameTimer {
 public:
  virtual ~TFrameTimer() = default;
  virtual void Start(int interval_ms) = 0;
  virtual void Stop() = 0;
};
using TFrameTimerFactory =
    std::function<std::unique_ptr<TFrameTimer>(std::function<void()> OnTick)>;
// Installed once at program start; without a factory Animate shows frames
// only when FrameTimerTick is called by hand.
void SetFrameTimerFactory(TFrameTimerFactory factory);

// Screen resolution used for a resolution of 0 in NewImage (default 96).
void SetScreenDpi(uint16_t x_dpi, uint16_t y_dpi);
uint16_t ScreenXDpi();
uint16_t ScreenYDpi();

class TDibGraphic {
 public:
  static constexpr const char* kClassName = "TDibGraphic";
  static bool CanLoadFromStream(base::TStream& stream);

  TDibGraphic();
  virtual ~TDibGraphic();
  TDibGraphic(const TDibGraphic&) = delete;
  TDibGraphic& operator=(const TDibGraphic&) = delete;

  virtual TDibGraphicClass ClassType() const;
  const char* ClassName() const { return ClassType()->ClassName; }
  // The virtual constructor: a new empty picture of the same class.
  std::unique_ptr<TDibGraphic> CreateNew() const { return ClassType()->Create(); }

  // Life and allocation. NewImage discards the current image; a nullptr
  // palette selects the format's default palette (ignored for true colour); a
  // resolution of 0 selects the screen's. Sizes are refused by ImagingLimits
  // with EOutOfResources; any failure leaves the picture empty. A picture
  // made calls OnNewImage last, whoever asked for it (Assign, transforms,
  // readers).
  void NewImage(int64_t width, int64_t height, TImageFormat image_format,
                const TLogPalette* palette, uint16_t x_dpi, uint16_t y_dpi);
  void FreeImage();
  bool IsEmpty() const { return bits_.get() == nullptr; }
  int Width() const { return info_.bmiHeader.biWidth; }
  int Height() const { return info_.bmiHeader.biHeight; }
  // Always raise "Dimensions must be change with the NewImage method".
  void SetWidth(int value);
  void SetHeight(int value);

  TImageFormat ImageFormat() const { return format_; }
  int64_t BytesPerLine() const { return bytes_per_line_; }
  int64_t ImageSize() const { return bytes_per_line_ * Height(); }
  uint8_t* Bits() { return bits_.get(); }
  const uint8_t* Bits() const { return bits_.get(); }
  uint8_t* ScanLine(int64_t row) { return bits_.get() + (Height() - 1 - row) * bytes_per_line_; }
  const uint8_t* ScanLine(int64_t row) const {
    return bits_.get() + (Height() - 1 - row) * bytes_per_line_;
  }
  const TBitmapInfo& BitmapInfo() const { return info_; }

  // Pixels; coordinates are not checked (0 <= x < Width, 0 <= y < Height).
  TRGBQuad Pixels(int x, int y) const;
  // Paletted pictures store the nearest entry.
  void SetPixels(int x, int y, TRGBQuad color);
  // Raise "The image does not have a palette" on true colour.
  uint8_t PaletteIndex(int x, int y) const;
  void SetPaletteIndex(int x, int y, uint8_t index);
  void Fill(TRGBQuad color);

  // Palette and resolution.
  const TLogPalette* LogPalette() const { return &palette_; }
  TRgbToPaletteConverter* Converter() { return converter_.get(); }
  uint16_t XDpi() const;
  uint16_t YDpi() const;
  void SetXDpi(uint16_t value);
  void SetYDpi(uint16_t value);

  // Copies another picture (format, palette, resolution, frame delay and
  // pixels; not frames nor events). nullptr or an empty source empties.
  virtual void Assign(const TDibGraphic* source);
  void AssignTo(TDibGraphic& dest) const { dest.Assign(this); }

  // Reading and writing.
  virtual void LoadFromStream(base::TStream& stream);
  // The base raises EDedaravuError "Method "SaveToStream" not implemented for
  // <class> class": a picture that cannot write itself must not write nothing.
  virtual void SaveToStream(base::TStream& stream);
  void LoadFromFile(const std::string& file_name);
  // The whole picture is written into memory and then put in the file's
  // place (ReplaceFileWith): a writer that fails leaves the file as it was.
  void SaveToFile(const std::string& file_name);
  virtual int GetImageCount(base::TStream& stream);
  virtual void ReadImage(base::TStream& stream, int image_index);
  // The base raises "The <class> format does not support multiple images".
  virtual void AppendToStream(base::TStream& stream);

  // Frames.
  bool LoadAllFrames() const { return load_all_frames_; }
  void SetLoadAllFrames(bool value) { load_all_frames_ = value; }
  int ImageToLoad() const { return image_to_load_; }
  void SetImageToLoad(int value) { image_to_load_ = value; }
  int FrameDelay() const { return frame_delay_; }
  void SetFrameDelay(int value) { frame_delay_ = value; }
  int FrameCount() const { return static_cast<int>(frames_.size()); }
  // 1-based; raises "Frame %d does not exist".
  TDibGraphic& Frame(int index) const;
  int CurrentFrame() const { return current_frame_; }
  void SetCurrentFrame(int index);
  bool Animate() const { return animate_; }
  void SetAnimate(bool value);
  void FrameTimerTick();

  // Fires OnChange.
  void Changed();
  // Called by the drawing layer after it drew the picture.
  void FireAfterDraw() {
    if (OnAfterDraw) OnAfterDraw(*this);
  }

  std::function<void(TDibGraphic&)> OnChange;
  std::function<void(TDibGraphic&)> OnAfterDraw;
  TDedaravuProgressEvent OnProgress;

 protected:
  // The end of every NewImage that made a picture: a subclass sets here what
  // follows from the image format (a file option the format decides).
  virtual void OnNewImage() {}
  // The loading loop's steps, for a class that reads all its frames its own
  // way: add a frame after the last, then show frame 1.
  void AppendFrame(std::unique_ptr<TDibGraphic> frame) { frames_.push_back(std::move(frame)); }
  void ShowFirstFrame();
  // Fires OnProgress with this picture as sender and keeps LastPercent.
  void ReportProgress(int64_t position, int64_t min, int64_t max);
  // Start a read or write: the next ReportProgress of 0 % is fired.
  void ResetProgress() { last_percent_ = kNoPercentYet; }

 private:
  uint32_t ReadPixelValue(int x, int y) const;
  void WritePixelValue(int x, int y, uint32_t value);
  void StartTimer();

  TBitmapInfo info_;
  TLogPalette palette_;
  TImageFormat format_ = ifTrueColor;
  int64_t bytes_per_line_ = 0;
  TPictureMemory bits_;
  std::unique_ptr<TRgbToPaletteConverter> converter_;

  int image_to_load_ = 1;
  bool load_all_frames_ = false;
  std::vector<std::unique_ptr<TDibGraphic>> frames_;
  int frame_delay_ = 200;
  bool animate_ = false;
  int current_frame_ = -1;
  std::unique_ptr<TFrameTimer> timer_;
  uint8_t last_percent_ = kNoPercentYet;
};

}  // namespace imaging
