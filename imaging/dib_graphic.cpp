/*
 * Keeps a picture as packed pixel rows with a bitmap header and a palette, and plays pictures of
 * several frames. NewImage sets up buffer, header, palette and colour converter together, and
 * pixel access goes through ReadPixelValue and WritePixelValue, which know the packing of each
 * format. LoadFromStream reads either one image into this object or each image into a frame object
 * of its own. SetCurrentFrame then copies a frame into this object, and the timer tick moves on to
 * the next. The stream methods here are defaults that read nothing or throw.
 */
#include "imaging/dib_graphic.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "imaging/imaging_limits.h"
#include "imaging/temp_files.h"
#include "platform/base/installed_hook.h"

namespace imaging {

namespace {

// Guards the two resolutions below; frame_timer_factory is used without it.
std::mutex settings_mutex;
base::TInstalledHook<TFrameTimerFactory> frame_timer_factory;
uint16_t screen_x_dpi = 96;
uint16_t screen_y_dpi = 96;

std::string FrameMissing(int index) {
  return "Frame " + std::to_string(index) + " does not exist";
}

}  // namespace

// Puts the position back after reading, so the same bytes can be read again. A stream that ends
// early gives false, and a count of 0 gives true without a read.
bool PeekBytes(base::TStream& stream, void* buffer, int64_t count) {
  const int64_t start = stream.Position();
  const int64_t got = count > 0 ? stream.Read(buffer, count) : 0;
  stream.SetPosition(start);
  return got == count;
}

void SetFrameTimerFactory(TFrameTimerFactory factory) {
  frame_timer_factory.Set(std::move(factory));
}

void SetScreenDpi(uint16_t x_dpi, uint16_t y_dpi) {
  std::lock_guard lock(settings_mutex);
  screen_x_dpi = x_dpi;
  screen_y_dpi = y_dpi;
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
  // The timer's callback holds a bare pointer to this object, so it must not tick once the members
  // start to go.
  if (timer_) timer_->Stop();
}

TDibGraphicClass TDibGraphic::ClassType() const { return DibGraphicClassOf<TDibGraphic>(); }

// Leaves frames_, frame_delay_ and the current index alone: SetCurrentFrame comes through here by
// way of Assign while the frames must live on. The converter goes first because it was given the
// address of palette_.
void TDibGraphic::FreeImage() {
  converter_.reset();
  bits_.reset();
  info_ = TBitmapInfo{};
  palette_ = TLogPalette{};
  bytes_per_line_ = 0;
}

void TDibGraphic::NewImage(int64_t width, int64_t height, TImageFormat image_format,
                           const TLogPalette* palette, uint16_t x_dpi, uint16_t y_dpi) {
  // Copied first: the palette may be this picture's own.
  TLogPalette chosen;
  if (image_format != ifTrueColor && image_format <= ifTrueColor) {
    chosen = palette != nullptr ? *palette : *DefaultPalette(image_format);
    if (chosen.palNumEntries > 256) chosen.palNumEntries = 256;
    chosen.palVersion = kPaletteVersion;
  }
  // The old buffer goes before the new one is allocated, so the two are not held at once. If the
  // size check or the allocation then throws, the old picture is already lost.
  FreeImage();
  const int bits = BitCountOf(image_format);
  const int64_t bytes = CheckedPictureBytes(width, height, bits);
  bits_ = TPictureMemory(bytes);
  format_ = image_format;
  bytes_per_line_ = DibBytesPerLine(width, bits);
  palette_ = chosen;
  TBitmapInfoHeader& h = info_.bmiHeader;
  h.biSize = sizeof(TBitmapInfoHeader);
  h.biWidth = static_cast<int32_t>(width);
  h.biHeight = static_cast<int32_t>(height);
  h.biPlanes = 1;
  h.biBitCount = static_cast<uint16_t>(bits);
  h.biCompression = BI_RGB;
  h.biSizeImage = static_cast<uint32_t>(bytes);
  h.biClrUsed = image_format == ifTrueColor ? 0 : palette_.palNumEntries;
  h.biClrImportant = 0;
  PaletteToColorTable(palette_, info_.bmiColors);
  // A resolution of 0 means the screen's.
  SetXDpi(x_dpi != 0 ? x_dpi : ScreenXDpi());
  SetYDpi(y_dpi != 0 ? y_dpi : ScreenYDpi());
  // Works on palette_ itself, so it is made after the palette is in place. True colour has no
  // converter, which is why SetPixels deals with that format before it reaches for one.
  if (image_format != ifTrueColor) converter_ = std::make_unique<TRgbToPaletteConverter>(&palette_);
  OnNewImage();
}

void TDibGraphic::SetWidth(int) {
  throw EDedaravuError("Dimensions must be change with the NewImage method");
}

void TDibGraphic::SetHeight(int) {
  throw EDedaravuError("Dimensions must be change with the NewImage method");
}

// Gives the palette index, or for true colour the three bytes with blue lowest. The leftmost pixel
// sits in the highest bits: in black and white x = 10 is byte 1 shifted right by 5, and with 4
// bits an even x is the upper half of its byte. x must lie within the width.
uint32_t TDibGraphic::ReadPixelValue(int x, int y) const {
  const uint8_t* row = ScanLine(y);
  switch (format_) {
    case ifBlackWhite: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case ifGray16:
    case ifColor16: return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    case ifGray256:
    case ifColor256: return row[x];
    case ifTrueColor: {
      const uint8_t* p = row + 3 * int64_t{x};
      return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
    }
  }
  return 0;
}

void TDibGraphic::WritePixelValue(int x, int y, uint32_t value) {
  uint8_t* row = ScanLine(y);
  switch (format_) {
    case ifBlackWhite: {
      // Only this pixel's bit may change, as the byte holds seven neighbours: x = 10 gives the
      // mask 0x20. Any value but 0 sets the bit.
      const uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
      row[x >> 3] = value != 0 ? row[x >> 3] | mask : row[x >> 3] & ~mask;
      return;
    }
    case ifGray16:
    case ifColor16: {
      uint8_t& b = row[x >> 1];
      b = (x & 1) ? static_cast<uint8_t>((b & 0xF0) | (value & 0x0F))
                  : static_cast<uint8_t>((b & 0x0F) | (value & 0x0F) << 4);
      return;
    }
    case ifGray256:
    case ifColor256: row[x] = static_cast<uint8_t>(value); return;
    case ifTrueColor: {
      uint8_t* p = row + 3 * int64_t{x};
      p[0] = static_cast<uint8_t>(value);
      p[1] = static_cast<uint8_t>(value >> 8);
      p[2] = static_cast<uint8_t>(value >> 16);
      return;
    }
  }
}

TRGBQuad TDibGraphic::Pixels(int x, int y) const {
  const uint32_t v = ReadPixelValue(x, y);
  if (format_ == ifTrueColor)
    return TRGBQuad{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                    static_cast<uint8_t>(v >> 16), 0};
  const TPaletteEntry& e = palette_.palPalEntry[v];
  return MakeRgbQuad(e.peRed, e.peGreen, e.peBlue);
}

void TDibGraphic::SetPixels(int x, int y, TRGBQuad color) {
  if (format_ == ifTrueColor) {
    WritePixelValue(x, y,
                    uint32_t{color.rgbBlue} | uint32_t{color.rgbGreen} << 8 |
                        uint32_t{color.rgbRed} << 16);
    return;
  }
  WritePixelValue(x, y, converter_->NearestIndex(color));
}

uint8_t TDibGraphic::PaletteIndex(int x, int y) const {
  if (format_ == ifTrueColor || IsEmpty()) throw EDedaravuError("The image does not have a palette");
  return static_cast<uint8_t>(ReadPixelValue(x, y));
}

void TDibGraphic::SetPaletteIndex(int x, int y, uint8_t index) {
  if (format_ == ifTrueColor || IsEmpty()) throw EDedaravuError("The image does not have a palette");
  WritePixelValue(x, y, index);
}

void TDibGraphic::Fill(TRGBQuad color) {
  if (IsEmpty()) return;
  // Only the first row goes through the colour conversion; the others are copied from it as whole
  // rows, so the nearest colour is looked up once per column instead of once per pixel.
  for (int x = 0; x < Width(); ++x) SetPixels(x, 0, color);
  const uint8_t* top = ScanLine(0);
  for (int y = 1; y < Height(); ++y) std::memcpy(ScanLine(y), top, static_cast<size_t>(bytes_per_line_));
}

uint16_t TDibGraphic::XDpi() const { return PelsPerMeterToDpi(info_.bmiHeader.biXPelsPerMeter); }
uint16_t TDibGraphic::YDpi() const { return PelsPerMeterToDpi(info_.bmiHeader.biYPelsPerMeter); }
void TDibGraphic::SetXDpi(uint16_t value) { info_.bmiHeader.biXPelsPerMeter = DpiToPelsPerMeter(value); }
void TDibGraphic::SetYDpi(uint16_t value) { info_.bmiHeader.biYPelsPerMeter = DpiToPelsPerMeter(value); }

// A null or empty source leaves this picture freed. Frames, current index and animation state are
// not taken over, so a frame can be assigned to the picture that owns it. The frame delay is
// copied, and the timer relies on that.
void TDibGraphic::Assign(const TDibGraphic* source) {
  if (source == this) return;
  FreeImage();
  if (source == nullptr || source->IsEmpty()) return;
  NewImage(source->Width(), source->Height(), source->ImageFormat(), source->LogPalette(),
           source->XDpi(), source->YDpi());
  // The stored pixels per metre, not the rounded resolution.
  info_.bmiHeader.biXPelsPerMeter = source->info_.bmiHeader.biXPelsPerMeter;
  info_.bmiHeader.biYPelsPerMeter = source->info_.bmiHeader.biYPelsPerMeter;
  frame_delay_ = source->frame_delay_;
  std::memcpy(bits_.get(), source->bits_.get(), static_cast<size_t>(ImageSize()));
}

void TDibGraphic::LoadFromStream(base::TStream& stream) {
  const bool was_animated = animate_;
  // Stops the timer so that no tick changes the picture during loading. This also clears animate_,
  // hence the saved value; it is put back only if loading does not throw.
  SetAnimate(false);
  int count = 0;
  const int64_t start = stream.Position();
  if (load_all_frames_) {
    count = GetImageCount(stream);
    // A single image is loaded straight into this object without a frame. Counting may have moved
    // the stream, so it goes back to the start first.
    if (count == 1) {
      load_all_frames_ = false;
      stream.SetPosition(start);
    }
  }
  if (load_all_frames_) {
    for (int i = 1; i <= count; ++i) {
      std::unique_ptr<TDibGraphic> frame = CreateNew();
      // ReadImage gets the number of the image and expects the stream at the start of the whole
      // picture, not behind the previous image.
      stream.SetPosition(start);
      frame->ReadImage(stream, i);
      AppendFrame(std::move(frame));
    }
    // If frames_ is still empty here, this raises "Frame 1 does not exist".
    ShowFirstFrame();
  } else {
    ReadImage(stream, image_to_load_);
  }
  SetAnimate(was_animated);
}

void TDibGraphic::SaveToStream(base::TStream&) {
  throw EDedaravuError(std::string("Method \"SaveToStream\" not implemented for ") + ClassName() +
                       " class");
}

void TDibGraphic::LoadFromFile(const std::string& file_name) {
  base::TFileStream stream(file_name, base::fmOpenRead | base::fmShareDenyWrite);
  LoadFromStream(stream);
}

void TDibGraphic::SaveToFile(const std::string& file_name) {
  // The picture is written to memory first, so a SaveToStream that throws leaves the file on disk
  // untouched.
  base::TMemoryStream bytes;
  SaveToStream(bytes);
  ReplaceFileWith(file_name, bytes);
}

int TDibGraphic::GetImageCount(base::TStream&) { return 1; }

void TDibGraphic::ReadImage(base::TStream&, int) {}

void TDibGraphic::AppendToStream(base::TStream&) {
  throw EDedaravuError(std::string("The ") + ClassName() + " format does not support multiple images");
}

// Frames count from 1, so index 1 is frames_[0]; 0 and anything above FrameCount() raise.
TDibGraphic& TDibGraphic::Frame(int index) const {
  if (index < 1 || index > FrameCount()) throw EDedaravuError(FrameMissing(index));
  return *frames_[static_cast<size_t>(index - 1)];
}

// The frame is shown without processing pending events: a handler run from
// here could free this picture under the running timer tick.
void TDibGraphic::SetCurrentFrame(int index) {
  if (index == current_frame_) return;
  if (index < 1 || index > FrameCount()) throw EDedaravuError(FrameMissing(index));
  Assign(&Frame(index));
  Changed();
  // Set last: while OnChange runs, the pixels are already the new frame's but the index is still
  // the previous one.
  current_frame_ = index;
}

void TDibGraphic::ShowFirstFrame() {
  // No frame has the index -1, so SetCurrentFrame cannot return early and copies frame 1 even if
  // it was already current.
  current_frame_ = -1;
  SetCurrentFrame(1);
}

// The timer is made on the first start and then reused. Without an installed factory the picture
// just stays on its current frame, with no error.
void TDibGraphic::StartTimer() {
  if (!timer_) {
    const TFrameTimerFactory factory = frame_timer_factory.Get();
    if (!factory) return;
    timer_ = factory([this] { FrameTimerTick(); });
  }
  if (timer_) timer_->Start(frame_delay_);
}

void TDibGraphic::SetAnimate(bool value) {
  // Remembered even when there are no frames yet; the timer starts only if some exist at the time
  // of the call.
  animate_ = value;
  if (value && !frames_.empty()) {
    StartTimer();
  } else if (timer_) {
    timer_->Stop();
  }
}

void TDibGraphic::FrameTimerTick() {
  if (frames_.empty()) return;
  // Stopped while the frame changes and started again below, because Assign has by then brought in
  // the new frame's own delay.
  if (timer_) timer_->Stop();
  // After the last frame, or with no valid index, play goes on at frame 1: with 3 frames the order
  // is 1, 2, 3, 1.
  SetCurrentFrame(current_frame_ >= FrameCount() || current_frame_ < 1 ? 1 : current_frame_ + 1);
  if (timer_) timer_->Start(frame_delay_);
}

void TDibGraphic::Changed() {
  if (OnChange) OnChange(*this);
}

void TDibGraphic::ReportProgress(int64_t position, int64_t min, int64_t max) {
  // The percent returned by one call is passed into the next through last_percent_.
  last_percent_ = FireProgress(this, position, min, max, OnProgress, last_percent_);
}

}  // namespace imaging
