// TImageScrollBox: the control through which both programs show pictures.
//
// It owns one picture (never absent: an empty TDibGraphic when nothing is
// loaded), reads it through the picture format registry, writes it in the
// format of a file extension, and shows a true-colour display copy of it at
// the zoomed size on an inner image that scrolls inside the view. Mouse
// input goes to an exchangeable mouse handler (drag mode by default); a TIFF
// picture brings its annotation text (tag 40000) and a TIFF saved takes it.
//
// The view decides its scroll bars itself: it shows and hides them, and
// ClientWidth/ClientHeight are the widget's size less the frame and the bars
// shown at this moment, so the zoom rules can read the client size right
// after hiding a bar. A bar's Range is the displayed size; its Position runs
// from 0 to Range less the client size.
//
// Events raised by an operation the program calls reach it with their
// exceptions; those raised from the window system (mouse, scroll bars,
// resizing, the frame timer) run inside the UI guard.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QAbstractScrollArea>
#include <QImage>
#include <QRect>

#include "imaging/dib_graphic.h"
#include "imaging/qt/mouse_handlers.h"
#include "imaging/read_graphic_thread.h"
#include "imaging/transforms/anti_alias_transform.h"
#include "imaging/transforms/resample.h"
#include "platform/base/stream.h"

class QScrollBar;

namespace ui {
class Timer;
}

namespace imaging {

enum TZoomMode : uint8_t {
  zmOriginalSize = 0,
  zmFullPage = 1,
  zmFitWidth = 2,
  zmFitHeight = 3,
  zmPercent = 4,
  zmFitToPage = 5,
};

enum TMouseMode : uint8_t {
  mmDrag = 0,
  mmQuickSelect = 1,
  mmRubberband = 2,
  mmAnnotations = 3,
  mmNone = 4,
};

class TImageScrollBox;

// One scroll bar of the view: its visibility, range and position.
class TViewScrollBar {
 public:
  TViewScrollBar(TImageScrollBox& view, Qt::Orientation orientation);
  bool Visible() const { return visible_; }
  void SetVisible(bool value);
  int Range() const { return range_; }
  void SetRange(int value);
  int Position() const;
  // Kept within 0 .. Range less the client size.
  void SetPosition(int value);
  bool Tracking() const;
  void SetTracking(bool value);

 private:
  friend class TImageScrollBox;
  QScrollBar* Bar() const;
  void Update();

  TImageScrollBox& view_;
  Qt::Orientation orientation_;
  bool visible_ = false;
  int range_ = 0;
};

class TImageScrollBox : public QAbstractScrollArea {
 public:
  explicit TImageScrollBox(QWidget* parent = nullptr);
  ~TImageScrollBox() override;

  // The picture and its display copy.
  TDibGraphic& Graphic() const { return *graphic_; }
  TDibGraphic& DisplayGraphic() const { return *display_; }
  // The child that paints the display copy.
  QWidget* InnerImage() const;

  // Empty: Clear; else LoadFromFile(name, 1).
  const std::string& FileName() const { return file_name_; }
  void SetFileName(const std::string& value);
  std::string ReadAheadFileName() const { return read_ahead_.FileName(); }
  void SetReadAheadFileName(const std::string& value) { read_ahead_.SetFileName(value); }
  bool AntiAliased() const { return anti_aliased_; }
  void SetAntiAliased(bool value);
  TZoomMode ZoomMode() const { return zoom_mode_; }
  void SetZoomMode(TZoomMode value);
  float ZoomPercent() const { return zoom_percent_; }
  // Ignored for an empty picture, for the same value in zmPercent, and for
  // 0.1 or less; otherwise switches to zmPercent and redraws.
  void SetZoomPercent(float value);
  bool Centered() const { return centered_; }
  void SetCentered(bool value);
  bool MouseHandlerOwnership() const { return handler_owned_; }
  void SetMouseHandlerOwnership(bool value) { handler_owned_ = value; }

  TMouseMode MouseMode() const { return mouse_mode_; }
  // Drag makes a TDragMouseHandler, None keeps no handler. The handlers of
  // the other modes come from factories their own code installs; a mode
  // without one keeps no handler.
  void SetMouseMode(TMouseMode value);
  using TMouseHandlerFactory = std::function<TMouseHandler*(TImageScrollBox& View)>;
  static void SetMouseHandlerFactory(TMouseMode mode, TMouseHandlerFactory factory);
  TMouseHandler* MouseHandler() const { return handler_; }
  // Frees the previous handler when the view owns it.
  void SetMouseHandler(TMouseHandler* handler);

  // In annotation mode the text is the handler's marks: read it takes them
  // back into text, write rebuilds them (the text is stored only when that
  // succeeded).
  const std::string& Annotations();
  void SetAnnotations(const std::string& value);

  // image_index 0 loads all frames, n the n-th image (1-based).
  void LoadFromFile(const std::string& file_name, int image_index);
  // The class registered for extension (with its dot, or a whole file
  // name); an unregistered one goes to the platform picture through a
  // temporary copy of the stream from its position. On failure the view
  // holds a new empty picture.
  void LoadFromStreamByExtension(base::TStream& stream, const std::string& extension, int image_index);
  // The class that recognises the stream; on failure the old picture stays.
  void LoadFromStream(base::TStream& stream, int image_index);
  // Writes a temporary file beside file_name and renames it over the file
  // only when the whole picture was written: a failed save leaves the file
  // as it was, and FileName() unchanged.
  void SaveToFile(const std::string& file_name);
  void SaveToStream(base::TStream& stream, const std::string& extension);
  void AssignGraphic(const TDibGraphic* source);
  void Clear();
  virtual void Redraw(bool graphic_changed);
  virtual void DoNewGraphic(TDibGraphic& graphic);

  int FrameCount() const { return graphic_->FrameCount(); }
  int CurrentFrame() const { return graphic_->CurrentFrame(); }
  void SetCurrentFrame(int value);
  bool Animate() const { return animate_; }
  void SetAnimate(bool value);
  void FrameTimerTick();

  TViewScrollBar& HorzScrollBar() { return horz_; }
  TViewScrollBar& VertScrollBar() { return vert_; }
  int ClientWidth() const;
  int ClientHeight() const;
  // Repaints at once what needs it.
  void UpdateWindow();

  std::function<void(TImageScrollBox* Sender, float Zoom)> OnZoomChange;
  std::function<void(TImageScrollBox* Sender, TDibGraphic& Graphic)> OnBeforeSave;
  std::function<void(TDibGraphic& Graphic)> OnRedraw;
  std::function<void(TDibGraphic& Graphic)> OnNewGraphic;
  std::function<void(TImageScrollBox* Sender, TDibGraphic& Graphic, QRect Rect)> OnQuickSelect;
  std::function<void(QRect Rect)> OnRubberbandChange;
  std::function<void(TImageScrollBox* Sender, ui::MouseButton, ui::ShiftState, int X, int Y)> OnImageMouseDown;
  std::function<void(TImageScrollBox* Sender, ui::MouseButton, ui::ShiftState, int X, int Y)> OnImageMouseUp;
  std::function<void(TImageScrollBox* Sender, ui::ShiftState, int X, int Y)> OnImageMouseMove;
  std::function<void(TImageScrollBox* Sender)> OnImageDblClick;
  TDedaravuProgressEvent OnReadWriteProgress;
  std::function<void(TImageScrollBox* Sender)> OnBeginScroll;
  std::function<void(TImageScrollBox* Sender)> OnEndScroll;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  friend class TViewScrollBar;
  class TInnerImage;

  void ComputeZoom();
  void BuildDisplay();
  void CenterImage(int dw, int dh);
  void PlaceInnerImage();
  void LoadByExtension(base::TStream& stream, const std::string& extension, int image_index,
                       bool stream_is_the_named_file);
  std::unique_ptr<TDibGraphic> LoadFallback(base::TStream& stream, const std::string& extension,
                                            bool stream_is_the_named_file);
  std::unique_ptr<TDibGraphic> ReadPicture(TDibGraphicClass graphic_class, base::TStream& stream, int image_index);
  void TakeNewGraphic(std::unique_ptr<TDibGraphic> graphic);
  void ScrollAction(QScrollBar* bar, int action);
  void ScrollEnded();
  void AttachMouse(QWidget* source);

  std::unique_ptr<TDibGraphic> graphic_;
  std::unique_ptr<TDibGraphic> display_;
  QImage display_image_;
  TInnerImage* inner_ = nullptr;
  int inner_left_ = 0;
  int inner_top_ = 0;
  TResizeTransform resizer_;
  TAntiAliasTransform anti_aliaser_;
  ui::Timer* frame_timer_ = nullptr;
  TMouseHandler* handler_ = nullptr;
  bool handler_owned_ = true;
  TReadAhead read_ahead_;
  TViewScrollBar horz_;
  TViewScrollBar vert_;

  std::string file_name_;
  TZoomMode zoom_mode_ = zmOriginalSize;
  float zoom_percent_ = 100;
  float last_percent_ = 100;
  bool anti_aliased_ = false;
  bool centered_ = false;
  TMouseMode mouse_mode_ = mmNone;
  std::string annotations_;
  bool animate_ = false;
  bool redrawing_ = false;
  bool scrolling_ = false;
};

}  // namespace imaging
