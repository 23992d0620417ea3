/*
 * Shows a picture in a scrolling Qt view, zoomed to a chosen percent or fitted to the window. A
 * load or an assignment fills graphic_, announces it through DoNewGraphic and calls Redraw, which
 * works out the zoom and has BuildDisplay scale the picture into display_; the QImage made from
 * that is what the child widget inner_ paints. Scrolling only moves inner_ inside the viewport.
 * Mouse events from both widgets pass through handler_, which may also paint over the picture and
 * hold the annotations while it is active. The redrawing_ flag keeps layout changes and callbacks
 * during a redraw from starting another one.
 */
#include "imaging/qt/image_scroll_box.h"

#include <algorithm>
#include <array>

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QString>

#include "imaging/arithmetic.h"
#include "imaging/formats/platform_picture.h"
#include "imaging/formats/tiff_graphic.h"
#include "imaging/graphic_registry.h"
#include "imaging/imaging_limits.h"
#include "imaging/progress.h"
#include "imaging/qt/dib_image.h"
#include "imaging/temp_files.h"
#include "platform/base/exception.h"
#include "platform/base/fs.h"
#include "platform/base/strings.h"
#include "platform/ui/guard.h"
#include "platform/ui/input_events.h"
#include "platform/ui/screen_cursor.h"
#include "platform/ui/timer.h"

namespace imaging {
namespace {

// One table for all views, indexed by mouse mode. As a local static it is built on first use, so a
// factory can be registered during static initialization of another file.
std::array<TImageScrollBox::TMouseHandlerFactory, 5>& HandlerFactories() {
  static std::array<TImageScrollBox::TMouseHandlerFactory, 5> factories;
  return factories;
}

// Case-insensitive by Unicode case folding, as file names are typed.
bool SameFileName(const std::string& a, const std::string& b) {
  return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

// The child that shows the display copy at its own size.
class TImageScrollBox::TInnerImage : public QWidget {
 public:
  // The viewport is the parent, so it clips the widget at its edges and inner_->move() works in
  // viewport coordinates. The attribute tells Qt not to erase the background before each paint.
  explicit TInnerImage(TImageScrollBox& view) : QWidget(view.viewport()), view_(view) {
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    TMouseHandler* handler = view_.handler_;
    if (!handler || !handler->PaintsOverPicture()) {
      painter.drawImage(0, 0, view_.display_image_);
      return;
    }
    // The handler paints on a copy, so its marks never enter display_image_, and the widget
    // receives picture and marks in a single draw.
    QImage buffer = view_.display_image_.convertToFormat(QImage::Format_RGB32);
    {
      // The block ends this painter before the buffer is drawn; the buffer must not be read while
      // a painter is still active on it.
      QPainter over(&buffer);
      handler->PaintOverPicture(over);
    }
    painter.drawImage(0, 0, buffer);
  }
  // The view's hook has seen the event already; the view itself must not
  // see it again in its own coordinates.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
  void mouseMoveEvent(QMouseEvent* event) override { event->accept(); }
  void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }

 private:
  TImageScrollBox& view_;
};

// --- Scroll bars -----------------------------------------------------------

TViewScrollBar::TViewScrollBar(TImageScrollBox& view, Qt::Orientation orientation)
    : view_(view), orientation_(orientation) {}

QScrollBar* TViewScrollBar::Bar() const {
  return orientation_ == Qt::Horizontal ? view_.horizontalScrollBar() : view_.verticalScrollBar();
}

// The policy is either on or off, never as-needed, so Qt does not show or hide bars by itself.
// Both bars are updated because showing one takes client space from the other: a visible vertical
// bar narrows ClientWidth().
void TViewScrollBar::SetVisible(bool value) {
  visible_ = value;
  const Qt::ScrollBarPolicy policy = value ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
  if (orientation_ == Qt::Horizontal)
    view_.setHorizontalScrollBarPolicy(policy);
  else
    view_.setVerticalScrollBarPolicy(policy);
  view_.horz_.Update();
  view_.vert_.Update();
}

// The range is the full length of the picture in pixels, not the highest bar position; Update()
// derives that. Negative values count as 0.
void TViewScrollBar::SetRange(int value) {
  range_ = value < 0 ? 0 : value;
  Update();
}

int TViewScrollBar::Position() const { return Bar()->value(); }

void TViewScrollBar::SetPosition(int value) { Bar()->setValue(value); }

bool TViewScrollBar::Tracking() const { return Bar()->hasTracking(); }
void TViewScrollBar::SetTracking(bool value) { Bar()->setTracking(value); }

void TViewScrollBar::Update() {
  const int client = orientation_ == Qt::Horizontal ? view_.ClientWidth() : view_.ClientHeight();
  QScrollBar* bar = Bar();
  bar->setPageStep(client > 0 ? client : 1);
  bar->setSingleStep(8);
  // The highest position is the part that does not fit. With a range of 1000 and a client of 300
  // the bar runs from 0 to 700, where the last pixel meets the edge. A picture that fits gets 0 to
  // 0.
  bar->setRange(0, range_ > client ? range_ - client : 0);
}

// --- Construction ----------------------------------------------------------

TImageScrollBox::TImageScrollBox(QWidget* parent)
    : QAbstractScrollArea(parent),
      graphic_(std::make_unique<TDibGraphic>()),
      display_(std::make_unique<TDibGraphic>()),
      horz_(*this, Qt::Horizontal),
      vert_(*this, Qt::Vertical) {
  resize(100, 100);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  horz_.SetTracking(true);
  vert_.SetTracking(true);
  inner_ = new TInnerImage(*this);
  inner_->hide();
  inner_->move(0, 0);
  frame_timer_ = new ui::Timer(this, 1000, false);
  frame_timer_->OnTimer = [this](ui::Timer*) { FrameTimerTick(); };
  for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
    connect(bar, &QScrollBar::actionTriggered, this, [this, bar](int action) { ScrollAction(bar, action); });
    connect(bar, &QScrollBar::sliderReleased, this, [this] { ScrollEnded(); });
    // Releasing a held arrow or page area emits no sliderReleased, so the mouse release is watched
    // as well. When both arrive, ScrollEnded() ignores the second.
    ui::Events(bar).OnMouseUp = [this](QWidget*, ui::MouseButton, ui::ShiftState, int, int) { ScrollEnded(); };
  }
  SetMouseMode(mmDrag);
  AttachMouse(inner_);
  AttachMouse(viewport());
}

TImageScrollBox::~TImageScrollBox() {
  // Work that could still reach the view stops first, then the handler goes. Clearing handler_
  // matters because the base class destroys the child widgets later, and their callbacks test this
  // pointer.
  read_ahead_.Abandon();
  frame_timer_->SetEnabled(false);
  if (handler_owned_) delete handler_;
  handler_ = nullptr;
}

QWidget* TImageScrollBox::InnerImage() const { return inner_; }

// The callbacks read handler_ when an event arrives, so a change of mode needs no new attachment.
// The handler acts before the public event, which therefore sees its result; double clicks go to
// the public event alone.
void TImageScrollBox::AttachMouse(QWidget* source) {
  ui::InputHandlers& events = ui::Events(source);
  events.OnMouseDown = [this](QWidget*, ui::MouseButton button, ui::ShiftState shift, int x, int y) {
    if (handler_) handler_->MouseDown(button, shift, x, y);
    if (OnImageMouseDown) OnImageMouseDown(this, button, shift, x, y);
  };
  events.OnMouseMove = [this](QWidget*, ui::ShiftState shift, int x, int y) {
    if (handler_) handler_->MouseMove(shift, x, y);
    if (OnImageMouseMove) OnImageMouseMove(this, shift, x, y);
  };
  events.OnMouseUp = [this](QWidget*, ui::MouseButton button, ui::ShiftState shift, int x, int y) {
    if (handler_) handler_->MouseUp(button, shift, x, y);
    if (OnImageMouseUp) OnImageMouseUp(this, button, shift, x, y);
  };
  events.OnDblClick = [this](QWidget*) {
    if (OnImageDblClick) OnImageDblClick(this);
  };
}

// --- Properties ------------------------------------------------------------

void TImageScrollBox::SetFileName(const std::string& value) {
  if (value.empty())
    Clear();
  else
    LoadFromFile(value, 1);
}

void TImageScrollBox::SetAntiAliased(bool value) {
  if (value == anti_aliased_) return;
  anti_aliased_ = value;
  // Only black and white pictures take the anti-aliased path in BuildDisplay(), so other formats
  // need no redraw.
  if (!graphic_->IsEmpty() && graphic_->ImageFormat() == ifBlackWhite) Redraw(false);
}

void TImageScrollBox::SetZoomMode(TZoomMode value) {
  if (value == zoom_mode_) return;
  zoom_mode_ = value;
  Redraw(false);
}

void TImageScrollBox::SetZoomPercent(float value) {
  if (zoom_mode_ == zmPercent && value == zoom_percent_) return;
  if (graphic_->IsEmpty()) return;
  // Written as a negated comparison so that NaN is refused too. The test is done in double: 0.1f
  // widens to about 0.1000000015 and just passes.
  if (!(static_cast<double>(value) > 0.1)) return;
  last_percent_ = zoom_percent_;
  zoom_percent_ = value;
  zoom_mode_ = zmPercent;
  if (handler_) handler_->BeforeRedraw();
  Redraw(false);
  if (handler_) handler_->AfterRedraw();
  if (OnZoomChange) OnZoomChange(this, zoom_percent_);
}

void TImageScrollBox::SetCentered(bool value) {
  if (value == centered_) return;
  centered_ = value;
  if (handler_) handler_->BeforeRedraw();
  Redraw(false);
  if (handler_) handler_->AfterRedraw();
}

void TImageScrollBox::SetMouseHandlerFactory(TMouseMode mode, TMouseHandlerFactory factory) {
  // A new factory serves later calls of SetMouseMode(); handlers that already exist stay in place.
  // Modes beyond the table are ignored.
  if (mode < HandlerFactories().size()) HandlerFactories()[mode] = std::move(factory);
}

void TImageScrollBox::SetMouseHandler(TMouseHandler* handler) {
  // Setting the current handler again must do nothing, or an owned handler would be deleted and
  // then kept in use.
  if (handler == handler_) return;
  if (handler_owned_) delete handler_;
  handler_ = handler;
}

void TImageScrollBox::SetMouseMode(TMouseMode value) {
  if (value == mouse_mode_) return;
  // The outgoing handler may hold newer annotations than annotations_. They are fetched here
  // because SetMouseHandler() below can delete it; the next handler that holds annotations reads
  // them back.
  if (handler_ && handler_->HoldsAnnotations()) handler_->WriteAnnotations(annotations_);
  if (value == mmDrag) {
    SetMouseHandler(new TDragMouseHandler(*this));
    handler_owned_ = true;
  } else if (value < mmNone) {
    const TMouseHandlerFactory& factory = HandlerFactories()[value];
    // A mode without a registered factory leaves the view with no handler, which is why handler_
    // is tested before each use.
    SetMouseHandler(factory ? factory(*this) : nullptr);
    handler_owned_ = true;
    mouse_mode_ = value;
    if (handler_ && handler_->HoldsAnnotations()) handler_->ReadAnnotations(annotations_);
  } else if (value == mmNone) {
    SetMouseHandler(nullptr);
    ui::SetControlCursor(inner_, ui::crDefault);
  }
  mouse_mode_ = value;
}

// --- Client area -----------------------------------------------------------

int TImageScrollBox::ClientWidth() const {
  // Computed from the outer size rather than the viewport, so it follows Visible() at once without
  // waiting for a layout. A width of 300 with a frame of 1 and a vertical bar of 16 gives 300 - 2
  // - 16 = 282.
  int w = width() - 2 * frameWidth();
  if (vert_.Visible()) w -= verticalScrollBar()->sizeHint().width();
  return w < 0 ? 0 : w;
}

int TImageScrollBox::ClientHeight() const {
  int h = height() - 2 * frameWidth();
  if (horz_.Visible()) h -= horizontalScrollBar()->sizeHint().height();
  return h < 0 ? 0 : h;
}

void TImageScrollBox::UpdateWindow() { repaint(); }

// --- Zoom and display ------------------------------------------------------

void TImageScrollBox::ComputeZoom() {
  // These are used as divisors below. Redraw() returns before this call when the picture is empty.
  const long double w = graphic_->Width();
  const long double h = graphic_->Height();
  // Each ratio is rounded to single precision before it becomes a percent.
  auto percent = [](long double client, long double size) {
    return static_cast<float>(static_cast<long double>(static_cast<float>(client / size)) * 100);
  };
  // Both bars are hidden along the way so that each side is measured without the bar that would
  // shorten it, and the smaller ratio wins. A 600 x 800 picture in a 300 x 200 client gives 0.5
  // and 0.25, hence 25 percent.
  auto fit_page = [&] {
    vert_.SetVisible(false);
    const float rw = static_cast<float>(ClientWidth() / w);
    horz_.SetVisible(false);
    const float rh = static_cast<float>(ClientHeight() / h);
    return static_cast<float>(static_cast<long double>(rw < rh ? rw : rh) * 100);
  };
  switch (zoom_mode_) {
    case zmFullPage: zoom_percent_ = fit_page(); break;
    case zmFitToPage: {
      const float p = fit_page();
      // Unlike zmFullPage, this mode never enlarges: a small picture stays at 100 percent.
      zoom_percent_ = p > 100 ? 100 : p;
      break;
    }
    case zmFitWidth: zoom_percent_ = percent(ClientWidth(), w); break;
    case zmFitHeight:
      vert_.SetVisible(false);
      horz_.SetVisible(false);
      zoom_percent_ = percent(ClientHeight(), h);
      break;
    case zmPercent: break;
    default: zoom_percent_ = 100;
  }
}

void TImageScrollBox::Redraw(bool graphic_changed) {
  // A view without a parent or one explicitly hidden is not drawn. A view that has merely not been
  // shown yet passes this test.
  if (!parentWidget() || (testAttribute(Qt::WA_WState_ExplicitShowHide) && testAttribute(Qt::WA_WState_Hidden)))
    return;
  if (redrawing_) return;
  // Initializing the guard sets the flag and binds to it, and the destructor clears it on every
  // exit, exceptions included. Without the flag, changing a bar's policy could resize the view and
  // enter Redraw() again.
  struct Guard {
    bool& flag;
    ~Guard() { flag = false; }
  } guard{redrawing_ = true};
  if (graphic_->IsEmpty()) {
    display_->FreeImage();
    display_image_ = QImage();
    horz_.SetVisible(false);
    vert_.SetVisible(false);
    inner_->hide();
    return;
  }
  ComputeZoom();
  // Fit modes can change the percent without SetZoomPercent(), for example after a resize, so the
  // change is detected here. OnZoomChange runs with redrawing_ set, and a redraw requested from it
  // is ignored.
  const bool changed = last_percent_ != zoom_percent_;
  if (changed && OnZoomChange) OnZoomChange(this, zoom_percent_);
  last_percent_ = zoom_percent_;
  if (handler_ && (graphic_changed || changed)) handler_->BeforeRedraw();
  BuildDisplay();
  if (OnRedraw) OnRedraw(*graphic_);
  if (inner_->isHidden()) inner_->show();
  if (handler_ && (graphic_changed || changed)) handler_->AfterRedraw();
}

void TImageScrollBox::BuildDisplay() {
  const long double scale = static_cast<long double>(zoom_percent_) / 100;
  // Sizes are cut down to whole pixels but never below 1: a width of 1000 at 25 percent gives 250,
  // while 3 pixels at 10 percent would give 0 and become 1.
  const int64_t dw = std::max<int64_t>(SafeTrunc(graphic_->Width() * scale), 1);
  const int64_t dh = std::max<int64_t>(SafeTrunc(graphic_->Height() * scale), 1);
  // A zoomed copy can be far larger than the picture: it obeys the picture
  // limits before anything changes.
  CheckedPictureBytes(dw, dh, 24);
  const int w = static_cast<int>(dw);
  const int h = static_cast<int>(dh);
  horz_.SetVisible(w > ClientWidth());
  vert_.SetVisible(h > ClientHeight());
  resizer_.Width = w;
  resizer_.Height = h;
  resizer_.ChangeFormat = true;
  resizer_.DestFormat = ifTrueColor;
  // The anti-aliaser writes its result into display_, and the resizer then works on that copy in
  // place with the same target size and true color format. Other pictures go straight through the
  // resizer. graphic_ is only the source in both cases.
  if (graphic_->ImageFormat() == ifBlackWhite && anti_aliased_) {
    anti_aliaser_.Width = w;
    anti_aliaser_.Height = h;
    anti_aliaser_.ApplyOnDest(*graphic_, *display_);
    resizer_.Apply(*display_);
  } else {
    resizer_.ApplyOnDest(*graphic_, *display_);
  }
  display_image_ = ToQImage(*display_);
  inner_->resize(w, h);
  horz_.SetRange(w);
  vert_.SetRange(h);
  // Each rebuild returns the view to the top left corner, whatever part was showing before.
  horz_.SetPosition(0);
  vert_.SetPosition(0);
  if (centered_) {
    CenterImage(w, h);
  } else {
    inner_left_ = 0;
    inner_top_ = 0;
  }
  // Needed even after the positions were set: a bar already at 0 reports no change, so
  // scrollContentsBy() would not run and new offsets would not take effect.
  PlaceInnerImage();
  inner_->update();
}

void TImageScrollBox::CenterImage(int dw, int dh) {
  if (handler_) handler_->BeforeRedraw();
  // Half of the free space goes above the picture: 100 rows in a view 300 high start at 100. A
  // picture at least as large as the view starts at 0 and is reached by scrolling.
  inner_top_ = dh < height() ? (height() - dh) / 2 : 0;
  inner_left_ = dw < width() ? (width() - dw) / 2 : 0;
  if (handler_) handler_->AfterRedraw();
}

void TImageScrollBox::PlaceInnerImage() {
  inner_->move(inner_left_ - horz_.Position(), inner_top_ - vert_.Position());
}

void TImageScrollBox::scrollContentsBy(int, int) {
  // The deltas are ignored and the place is derived from the bar positions, so no error can build
  // up. During a gesture the view repaints at once instead of waiting for the event loop.
  PlaceInnerImage();
  if (scrolling_) UpdateWindow();
}

void TImageScrollBox::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  horz_.Update();
  vert_.Update();
  // Showing or hiding a bar inside Redraw() can itself cause a resize; the running redraw already
  // takes care of that.
  if (!redrawing_) ui::Guard([this] { Redraw(false); });
}

// A scroll-bar gesture is one begin and one end: its first action begins;
// the release of the slider or of a held arrow or page area ends it, and a
// keyboard or wheel step ends it as soon as it has moved.
void TImageScrollBox::ScrollAction(QScrollBar* bar, int action) {
  if (!scrolling_) {
    scrolling_ = true;
    if (OnBeginScroll) ui::Guard([this] { OnBeginScroll(this); });
  }
  // A drag is recognized by the slider being down. A pressed button with another action means a
  // held arrow or page area; SliderMove is excluded there because without a held slider it is a
  // single step.
  const bool held = bar->isSliderDown() ||
                    (QApplication::mouseButtons() != Qt::NoButton && action != QAbstractSlider::SliderMove);
  // Qt emits actionTriggered before the bar's value changes, so the end is queued; a direct call
  // would clear scrolling_ before the move took place.
  if (!held) QMetaObject::invokeMethod(this, [this] { ScrollEnded(); }, Qt::QueuedConnection);
}

void TImageScrollBox::ScrollEnded() {
  if (!scrolling_) return;
  scrolling_ = false;
  if (OnEndScroll) ui::Guard([this] { OnEndScroll(this); });
}

// --- Loading ---------------------------------------------------------------

void TImageScrollBox::LoadFromFile(const std::string& file_name, int image_index) {
  const bool was_animating = animate_;
  // Animation stops for the load and resumes on every exit, also when the load throws. If the new
  // picture has fewer than two frames, SetAnimate(true) leaves it off.
  struct Restore {
    TImageScrollBox& view;
    bool on;
    ~Restore() {
      if (on) view.SetAnimate(true);
    }
  } restore{*this, was_animating};
  if (was_animating) SetAnimate(false);
  std::unique_ptr<TDibGraphic> ahead;
  // The picture read ahead is used only when its name matches. Take() may still yield nothing, and
  // then the file is read in the normal way.
  if (!ReadAheadFileName().empty() && SameFileName(file_name, ReadAheadFileName())) ahead = read_ahead_.Take();
  if (ahead) {
    graphic_ = std::move(ahead);
    DoNewGraphic(*graphic_);
    Redraw(true);
  } else {
    base::TFileStream stream(file_name, base::fmOpenRead | base::fmShareDenyNone);
    LoadByExtension(stream, file_name, image_index, true);
  }
  file_name_ = file_name;
}

void TImageScrollBox::LoadFromStreamByExtension(base::TStream& stream, const std::string& extension,
                                                int image_index) {
  LoadByExtension(stream, extension, image_index, false);
}

void TImageScrollBox::LoadByExtension(base::TStream& stream, const std::string& extension, int image_index,
                                      bool stream_is_the_named_file) {
  if (handler_) handler_->HideBand();
  // The old picture goes first, so two full pictures never meet in memory.
  graphic_ = std::make_unique<TDibGraphic>();
  const std::string ext = CleanExtension(extension);
  // A missing extension or one without a registered class gives a null class, which sends the
  // stream to LoadFallback().
  const TDibGraphicClass cls = ext.empty() ? nullptr : FindDibGraphicClass("." + ext);
  TakeNewGraphic(cls ? ReadPicture(cls, stream, image_index) : LoadFallback(stream, ext, stream_is_the_named_file));
}

std::unique_ptr<TDibGraphic> TImageScrollBox::LoadFallback(base::TStream& stream, const std::string& extension,
                                                           bool stream_is_the_named_file) {
  auto progress = [this](uint8_t percent) {
    if (OnReadWriteProgress) OnReadWriteProgress(this, percent);
  };
  progress(0);
  std::string path;
  bool temporary = false;
  // The platform loader works from a path. Only a stream known to be the named file can lend its
  // own; any other stream, even a file stream, has its remaining bytes copied to a temporary file.
  if (auto* file = dynamic_cast<base::TFileStream*>(&stream); file && stream_is_the_named_file) {
    path = file->FileName();
  } else {
    path = CreateTempFile("Dv", extension);
    temporary = true;
  }
  // Declared before the copy is made, so the temporary file is deleted even when copying or
  // loading fails. The caller's own file is never removed.
  struct RemoveTemporary {
    const std::string& path;
    bool on;
    ~RemoveTemporary() {
      if (on) base::DeleteFile(path);
    }
  } remove{path, temporary};
  if (temporary) {
    // The inner scope closes this exclusively opened stream before the loader opens the same path.
    // Copying begins at the stream's current position, and nothing is copied when no bytes are
    // left.
    base::TFileStream copy(path, base::fmOpenWrite | base::fmShareExclusive);
    const int64_t left = stream.Size() - stream.Position();
    if (left > 0) copy.CopyFrom(stream, left);
  }
  progress(25);
  std::unique_ptr<TDibGraphic> loaded = LoadPlatformPicture(path, extension);
  progress(90);
  auto picture = std::make_unique<TDibGraphic>();
  picture->Assign(loaded.get());
  loaded.reset();
  progress(100);
  return picture;
}

std::unique_ptr<TDibGraphic> TImageScrollBox::ReadPicture(TDibGraphicClass graphic_class, base::TStream& stream,
                                                          int image_index) {
  std::unique_ptr<TDibGraphic> picture = graphic_class->Create();
  picture->OnProgress = OnReadWriteProgress;
  // Index 0 asks for all frames; any other value selects that one image.
  if (image_index == 0)
    picture->SetLoadAllFrames(true);
  else
    picture->SetImageToLoad(image_index);
  picture->LoadFromStream(stream);
  return picture;
}

void TImageScrollBox::TakeNewGraphic(std::unique_ptr<TDibGraphic> graphic) {
  graphic_ = std::move(graphic);
  // The progress callback serves the read only; the picture that is kept no longer reports to it.
  graphic_->OnProgress = nullptr;
  // OnNewGraphic runs before the display copy is made, so changes it makes to the picture are part
  // of the first redraw.
  DoNewGraphic(*graphic_);
  Redraw(true);
}

void TImageScrollBox::LoadFromStream(base::TStream& stream, int image_index) {
  // The format is found from the content, not from a name. graphic_ is replaced only after the
  // read succeeds, so an unknown format or a failed read leaves the current picture in place, at
  // the cost of holding both in memory meanwhile.
  const TDibGraphicClass cls = FindDibGraphicClassByStream(stream);
  if (!cls) throw EDedaravuError("Unable to determine graphic format");
  TakeNewGraphic(ReadPicture(cls, stream, image_index));
}

const std::string& TImageScrollBox::Annotations() {
  // While a handler holds the annotations, annotations_ can be out of date, so it is refreshed
  // before it is returned. The reference is to the member and changes with it.
  if (handler_ && handler_->HoldsAnnotations()) handler_->WriteAnnotations(annotations_);
  return annotations_;
}

void TImageScrollBox::SetAnnotations(const std::string& value) {
  // The active handler gets the text for display, and the member keeps it for a handler chosen
  // later.
  if (handler_ && handler_->HoldsAnnotations()) handler_->ReadAnnotations(value);
  annotations_ = value;
}

void TImageScrollBox::DoNewGraphic(TDibGraphic& graphic) {
  if (OnNewGraphic) OnNewGraphic(graphic);
  if (auto* tiff = dynamic_cast<TTiffGraphic*>(&graphic)) SetAnnotations(tiff->AnnotationText());
}

// --- Saving ----------------------------------------------------------------

void TImageScrollBox::SaveToStream(base::TStream& stream, const std::string& extension) {
  // The picture is converted into a new object of the target format, so neither the conversion nor
  // OnBeforeSave alters the one on screen.
  std::unique_ptr<TDibGraphic> picture = CreateDibGraphicByName(extension);
  THourglassScope hourglass;
  picture->Assign(graphic_.get());
  if (auto* tiff = dynamic_cast<TTiffGraphic*>(picture.get())) tiff->SetAnnotationText(Annotations());
  if (OnBeforeSave) OnBeforeSave(this, *picture);
  picture->OnProgress = OnReadWriteProgress;
  picture->SaveToStream(stream);
}

void TImageScrollBox::SaveToFile(const std::string& file_name) {
  // The whole file is encoded in memory first, so a failing encoder leaves an existing file
  // untouched. The name is taken over only after the replacement succeeds.
  base::TMemoryStream bytes;
  SaveToStream(bytes, ExtractFileExt(file_name));
  ReplaceFileWith(file_name, bytes);
  file_name_ = file_name;
}

// --- Other changes of the picture ------------------------------------------

void TImageScrollBox::AssignGraphic(const TDibGraphic* source) {
  graphic_->Assign(source);
  // An assigned picture comes from no file, so the old name must not stay attached to it.
  file_name_.clear();
  DoNewGraphic(*graphic_);
  Redraw(true);
}

void TImageScrollBox::Clear() {
  graphic_->FreeImage();
  file_name_.clear();
  SetAnnotations("");
  if (handler_) handler_->HideBand();
  // OnNewGraphic is raised for the empty picture too; Redraw() then frees the display copy and
  // hides the child and both bars.
  DoNewGraphic(*graphic_);
  Redraw(true);
}

// --- Frames ----------------------------------------------------------------

void TImageScrollBox::SetCurrentFrame(int value) {
  graphic_->SetCurrentFrame(value);
  Redraw(true);
}

void TImageScrollBox::SetAnimate(bool value) {
  if (value == animate_) return;
  // Turning animation on with fewer than two frames falls into the other branch and leaves it off,
  // so Restore in LoadFromFile() can ask for it unconditionally.
  if (value && graphic_->FrameCount() >= 2) {
    int widest = 0, tallest = 0;
    for (int i = 1; i <= graphic_->FrameCount(); ++i) {
      widest = std::max(widest, graphic_->Frame(i).Width());
      tallest = std::max(tallest, graphic_->Frame(i).Height());
    }
    inner_->resize(std::max(inner_->width(), widest), std::max(inner_->height(), tallest));
    frame_timer_->SetInterval(graphic_->FrameDelay());
    frame_timer_->SetEnabled(true);
    animate_ = true;
  } else {
    frame_timer_->SetEnabled(false);
    animate_ = false;
  }
}

void TImageScrollBox::FrameTimerTick() {
  if (graphic_->FrameCount() <= 1) return;
  // The timer rests while the frame is drawn, so the delay counts from the end of the redraw and
  // slow frames do not pile up ticks.
  frame_timer_->SetEnabled(false);
  // Frames count from 1 and wrap around: with 5 frames, 2 leads to 3 and 5 leads back to 1.
  const int next = graphic_->CurrentFrame() >= graphic_->FrameCount() ? 1 : graphic_->CurrentFrame() + 1;
  SetCurrentFrame(next);
  // The delay is read again after the switch, since it may differ from frame to frame.
  frame_timer_->SetInterval(graphic_->FrameDelay());
  frame_timer_->SetEnabled(true);
}

}  // namespace imaging
