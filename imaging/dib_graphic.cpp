#include "imaging/dib_graphic.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "imaging/imaging_limits.h"
#include "platform/base/installed_hook.h"

namespace imaging {

namespace {

std::mutex settings_mutex;
base::TInstalledHook<TFrameTimerFactory> frame_timer_factory;
uint16_t screen_x_dpi = 96;
uint16_t screen_y_dpi = 96;

std::string FrameMissing(int index) {
  return "Frame " + std::to_string(index) + " does not exist";
}

}  // namespace

bool PeekBytes(base::TStream& Stream, void* Buffer, int64_t Count) {
  const int64_t start = Stream.Position();
  const int64_t got = Count > 0 ? Stream.Read(Buffer, Count) : 0;
  Stream.SetPosition(start);
  return got == Count;
}

void SetFrameTimerFactory(TFrameTimerFactory Factory) {
  frame_timer_factory.Set(std::move(Factory));
}

void SetScreenDpi(uint16_t XDpi, uint16_t YDpi) {
  std::lock_guard lock(settings_mutex);
  screen_x_dpi = XDpi;
  screen_y_dpi = YDpi;
}

uint16_t ScreenXDpi() {
  std::lock_guard lock(settings_mutex);
  return screen_x_dpi;
}

uint16_t ScreenYDpi() {
  std::lock_guard lock(settings_mutex);
  return screen_y_dpi;
}

bool TDibGraphic::CanLoadFromStream(base::TStream&) { return false; }

TDibGraphic::TDibGraphic() = default;

TDibGraphic::~TDibGraphic() {
  if (timer_) timer_->Stop();
}

TDibGraphicClass TDibGraphic::ClassType() const { return DibGraphicClassOf<TDibGraphic>(); }

void TDibGraphic::FreeImage() {
  converter_.reset();
  bits_.reset();
  info_ = TBitmapInfo{};
  palette_ = TLogPalette{};
  bytes_per_line_ = 0;
}

void TDibGraphic::NewImage(int64_t Width, int64_t Height, TImageFormat ImageFormat,
                           const TLogPalette* Palette, uint16_t XDpi, uint16_t YDpi) {
  // Copied first: the palette may be this picture's own.
  TLogPalette palette;
  if (ImageFormat != ifTrueColor && ImageFormat <= ifTrueColor) {
    palette = Palette != nullptr ? *Palette : *DefaultPalette(ImageFormat);
    if (palette.palNumEntries > 256) palette.palNumEntries = 256;
    palette.palVersion = kPaletteVersion;
  }
  FreeImage();
  const int bits = BitCountOf(ImageFormat);
  const int64_t bytes = CheckedPictureBytes(Width, Height, bits);
  bits_ = TPictureMemory(bytes);
  format_ = ImageFormat;
  bytes_per_line_ = DibBytesPerLine(Width, bits);
  palette_ = palette;
  TBitmapInfoHeader& h = info_.bmiHeader;
  h.biSize = sizeof(TBitmapInfoHeader);
  h.biWidth = static_cast<int32_t>(Width);
  h.biHeight = static_cast<int32_t>(Height);
  h.biPlanes = 1;
  h.biBitCount = static_cast<uint16_t>(bits);
  h.biCompression = BI_RGB;
  h.biSizeImage = static_cast<uint32_t>(bytes);
  h.biClrUsed = ImageFormat == ifTrueColor ? 0 : palette_.palNumEntries;
  h.biClrImportant = 0;
  PaletteToColorTable(palette_, info_.bmiColors);
  SetXDpi(XDpi != 0 ? XDpi : ScreenXDpi());
  SetYDpi(YDpi != 0 ? YDpi : ScreenYDpi());
  if (ImageFormat != ifTrueColor) converter_ = std::make_unique<TRgbToPaletteConverter>(&palette_);
  OnNewImage();
}

void TDibGraphic::SetWidth(int) {
  throw EDedaravuError("Dimensions must be change with the NewImage method");
}

void TDibGraphic::SetHeight(int) {
  throw EDedaravuError("Dimensions must be change with the NewImage method");
}

uint32_t TDibGraphic::ReadPixelValue(int X, int Y) const {
  const uint8_t* row = ScanLine(Y);
  switch (format_) {
    case ifBlackWhite: return (row[X >> 3] >> (7 - (X & 7))) & 1;
    case ifGray16:
    case ifColor16: return (X & 1) ? row[X >> 1] & 0x0F : row[X >> 1] >> 4;
    case ifGray256:
    case ifColor256: return row[X];
    case ifTrueColor: {
      const uint8_t* p = row + 3 * int64_t{X};
      return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
    }
  }
  return 0;
}

void TDibGraphic::WritePixelValue(int X, int Y, uint32_t Value) {
  uint8_t* row = ScanLine(Y);
  switch (format_) {
    case ifBlackWhite: {
      const uint8_t mask = static_cast<uint8_t>(0x80 >> (X & 7));
      row[X >> 3] = Value != 0 ? row[X >> 3] | mask : row[X >> 3] & ~mask;
      return;
    }
    case ifGray16:
    case ifColor16: {
      uint8_t& b = row[X >> 1];
      b = (X & 1) ? static_cast<uint8_t>((b & 0xF0) | (Value & 0x0F))
                  : static_cast<uint8_t>((b & 0x0F) | (Value & 0x0F) << 4);
      return;
    }
    case ifGray256:
    case ifColor256: row[X] = static_cast<uint8_t>(Value); return;
    case ifTrueColor: {
      uint8_t* p = row + 3 * int64_t{X};
      p[0] = static_cast<uint8_t>(Value);
      p[1] = static_cast<uint8_t>(Value >> 8);
      p[2] = static_cast<uint8_t>(Value >> 16);
      return;
    }
  }
}

TRGBQuad TDibGraphic::Pixels(int X, int Y) const {
  const uint32_t v = ReadPixelValue(X, Y);
  if (format_ == ifTrueColor)
    return TRGBQuad{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                    static_cast<uint8_t>(v >> 16), 0};
  const TPaletteEntry& e = palette_.palPalEntry[v];
  return MakeRgbQuad(e.peRed, e.peGreen, e.peBlue);
}

void TDibGraphic::SetPixels(int X, int Y, TRGBQuad Color) {
  if (format_ == ifTrueColor) {
    WritePixelValue(X, Y,
                    uint32_t{Color.rgbBlue} | uint32_t{Color.rgbGreen} << 8 |
                        uint32_t{Color.rgbRed} << 16);
    return;
  }
  WritePixelValue(X, Y, converter_->NearestIndex(Color));
}

uint8_t TDibGraphic::PaletteIndex(int X, int Y) const {
  if (format_ == ifTrueColor || IsEmpty()) throw EDedaravuError("The image does not have a palette");
  return static_cast<uint8_t>(ReadPixelValue(X, Y));
}

void TDibGraphic::SetPaletteIndex(int X, int Y, uint8_t Index) {
  if (format_ == ifTrueColor || IsEmpty()) throw EDedaravuError("The image does not have a palette");
  WritePixelValue(X, Y, Index);
}

void TDibGraphic::Fill(TRGBQuad Color) {
  if (IsEmpty()) return;
  for (int x = 0; x < Width(); ++x) SetPixels(x, 0, Color);
  const uint8_t* top = ScanLine(0);
  for (int y = 1; y < Height(); ++y) std::memcpy(ScanLine(y), top, static_cast<size_t>(bytes_per_line_));
}

uint16_t TDibGraphic::XDpi() const { return PelsPerMeterToDpi(info_.bmiHeader.biXPelsPerMeter); }
uint16_t TDibGraphic::YDpi() const { return PelsPerMeterToDpi(info_.bmiHeader.biYPelsPerMeter); }
void TDibGraphic::SetXDpi(uint16_t Value) { info_.bmiHeader.biXPelsPerMeter = DpiToPelsPerMeter(Value); }
void TDibGraphic::SetYDpi(uint16_t Value) { info_.bmiHeader.biYPelsPerMeter = DpiToPelsPerMeter(Value); }

void TDibGraphic::Assign(const TDibGraphic* Source) {
  if (Source == this) return;
  FreeImage();
  if (Source == nullptr || Source->IsEmpty()) return;
  NewImage(Source->Width(), Source->Height(), Source->ImageFormat(), Source->LogPalette(),
           Source->XDpi(), Source->YDpi());
  // The stored pixels per metre, not the rounded resolution.
  info_.bmiHeader.biXPelsPerMeter = Source->info_.bmiHeader.biXPelsPerMeter;
  info_.bmiHeader.biYPelsPerMeter = Source->info_.bmiHeader.biYPelsPerMeter;
  frame_delay_ = Source->frame_delay_;
  std::memcpy(bits_.get(), Source->bits_.get(), static_cast<size_t>(ImageSize()));
}

void TDibGraphic::LoadFromStream(base::TStream& Stream) {
  const bool was_animated = animate_;
  SetAnimate(false);
  int count = 0;
  const int64_t start = Stream.Position();
  if (load_all_frames_) {
    count = GetImageCount(Stream);
    if (count == 1) {
      load_all_frames_ = false;
      Stream.SetPosition(start);
    }
  }
  if (load_all_frames_) {
    for (int i = 1; i <= count; ++i) {
      std::unique_ptr<TDibGraphic> frame = CreateNew();
      Stream.SetPosition(start);
      frame->ReadImage(Stream, i);
      AppendFrame(std::move(frame));
    }
    ShowFirstFrame();
  } else {
    ReadImage(Stream, image_to_load_);
  }
  SetAnimate(was_animated);
}

void TDibGraphic::SaveToStream(base::TStream&) {
  throw EDedaravuError(std::string("Method \"SaveToStream\" not implemented for ") + ClassName() +
                       " class");
}

void TDibGraphic::LoadFromFile(const std::string& FileName) {
  base::TFileStream stream(FileName, base::fmOpenRead | base::fmShareDenyWrite);
  LoadFromStream(stream);
}

void TDibGraphic::SaveToFile(const std::string& FileName) {
  base::TFileStream stream(FileName, base::fmCreate);
  SaveToStream(stream);
}

int TDibGraphic::GetImageCount(base::TStream&) { return 1; }

void TDibGraphic::ReadImage(base::TStream&, int) {}

void TDibGraphic::AppendToStream(base::TStream&) {
  throw EDedaravuError(std::string("The ") + ClassName() + " format does not support multiple images");
}

TDibGraphic& TDibGraphic::Frame(int Index) const {
  if (Index < 1 || Index > FrameCount()) throw EDedaravuError(FrameMissing(Index));
  return *frames_[static_cast<size_t>(Index - 1)];
}

// The frame is shown without processing pending events: a handler run from
// here could free this picture under the running timer tick.
void TDibGraphic::SetCurrentFrame(int Index) {
  if (Index == current_frame_) return;
  if (Index < 1 || Index > FrameCount()) throw EDedaravuError(FrameMissing(Index));
  Assign(&Frame(Index));
  Changed();
  current_frame_ = Index;
}

void TDibGraphic::ShowFirstFrame() {
  current_frame_ = -1;
  SetCurrentFrame(1);
}

void TDibGraphic::StartTimer() {
  if (!timer_) {
    const TFrameTimerFactory factory = frame_timer_factory.Get();
    if (!factory) return;
    timer_ = factory([this] { FrameTimerTick(); });
  }
  if (timer_) timer_->Start(frame_delay_);
}

void TDibGraphic::SetAnimate(bool Value) {
  animate_ = Value;
  if (Value && !frames_.empty()) {
    StartTimer();
  } else if (timer_) {
    timer_->Stop();
  }
}

void TDibGraphic::FrameTimerTick() {
  if (frames_.empty()) return;
  if (timer_) timer_->Stop();
  SetCurrentFrame(current_frame_ >= FrameCount() || current_frame_ < 1 ? 1 : current_frame_ + 1);
  if (timer_) timer_->Start(frame_delay_);
}

void TDibGraphic::Changed() {
  if (OnChange) OnChange(*this);
}

void TDibGraphic::ReportProgress(int64_t Position, int64_t Min, int64_t Max) {
  last_percent_ = FireProgress(this, Position, Min, Max, OnProgress, last_percent_);
}

}  // namespace imaging
