/*
 * Takes a top-level window through placing, showing, modal looping and closing, and fires its
 * handlers inside the guard. Show places the window once; showEvent then fires OnShow and queues
 * OnActivate. Both ways of closing ask QueryAndClose: CloseNow for an ordinary window, the loop in
 * ShowModal for a modal one, where Close merely leaves a result in modal_result_. The style and
 * icon setters rebuild the window flags in ApplyWindowFlags, which also decides whether the size
 * is pinned.
 */
#include "platform/ui/form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include "platform/base/exception.h"
#include "platform/ui/application.h"
#include "platform/ui/guard.h"

namespace ui {

// The owner is not passed to Qt as parent, so Qt neither deletes the form with it nor embeds the
// form in it.
Form::Form(QWidget* owner) : QWidget(nullptr, Qt::Window), owner_(owner) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  SetColor(color_);
}

Form::~Form() {
  if (Application::Exists()) App().FormDestroyed(this);
}

std::string Form::Caption() const { return windowTitle().toStdString(); }
void Form::SetCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }

int Form::Left() const { return pos().x(); }
int Form::Top() const { return pos().y(); }
int Form::Width() const { return width(); }
int Form::Height() const { return height(); }
void Form::SetLeft(int left) { move(left, Top()); }
void Form::SetTop(int top) { move(Left(), top); }
void Form::SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
void Form::SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }

void Form::SetBounds(int left, int top, int width, int height) {
  move(left, top);
  const QSize client(std::max(0, width), std::max(0, height));
  if (border_style_ == bsSizeable || border_style_ == bsSizeToolWin || border_style_ == bsNone) {
    resize(client);
  } else {
    // A fixed size sets Qt's minimum and maximum together; a plain resize would be held to the old
    // size.
    setFixedSize(client);
  }
}


void Form::SetBorderStyle(ui::BorderStyle style) {
  border_style_ = style;
  ApplyWindowFlags();
}

void Form::SetBorderIcons(ui::BorderIcons icons) {
  border_icons_ = icons;
  ApplyWindowFlags();
}

void Form::ApplyWindowFlags() {
  Qt::WindowFlags flags = Qt::Window;
  switch (border_style_) {
    case bsNone: flags |= Qt::FramelessWindowHint; break;
    case bsDialog: flags = Qt::Dialog; break;
    case bsToolWindow: case bsSizeToolWin: flags = Qt::Tool; break;
    default: break;
  }
  if (border_style_ != bsNone) {
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (border_icons_ & biSystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    // True for bsSingle and bsSizeable only: bsDialog is excluded by name, the tool window styles
    // by their place in the enum.
    const bool may_resize_icons = border_style_ != bsDialog && border_style_ < bsToolWindow;
    if (may_resize_icons && (border_icons_ & biMinimize)) flags |= Qt::WindowMinimizeButtonHint;
    if (may_resize_icons && (border_icons_ & biMaximize)) flags |= Qt::WindowMaximizeButtonHint;
  }
  // Qt hides a window when its flags change, so the earlier visibility is kept and the window is
  // shown again at the end.
  const bool was_visible = isVisible();
  setWindowFlags(flags);
  if (border_style_ == bsSingle || border_style_ == bsDialog || border_style_ == bsToolWindow) {
    setFixedSize(size());
  } else {
    // Releases the limits that an earlier fixed style left behind; otherwise the window could not
    // be resized.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
  if (was_visible) QWidget::show();
}

ui::WindowState Form::WindowState() const {
  const auto state = windowState();
  // Qt can hold both bits at once for a maximized window that was minimized, so minimized is
  // tested first.
  if (state & Qt::WindowMinimized) return wsMinimized;
  if (state & Qt::WindowMaximized) return wsMaximized;
  return wsNormal;
}

void Form::SetWindowState(ui::WindowState state) {
  switch (state) {
    case wsNormal: setWindowState(Qt::WindowNoState); break;
    case wsMinimized: setWindowState(Qt::WindowMinimized); break;
    case wsMaximized: setWindowState(Qt::WindowMaximized); break;
  }
}

void Form::SetColor(ui::Color color) {
  color_ = color;
  QPalette pal = palette();
  pal.setColor(QPalette::Window, ToQColor(color));
  setPalette(pal);
  setAutoFillBackground(true);
}

void Form::SetVisible(bool visible) {
  if (visible) {
    Show();
  } else {
    Hide();
  }
}

void Form::ApplyPosition() {
  if (positioned_) return;
  // Set before the area is known: with no owner, main form or screen to centre on, the form stays
  // where it is and later showings do not try again.
  positioned_ = true;
  QRect area;
  switch (position_) {
    case poScreenCenter:
    case poDesktopCenter:
      if (QScreen* screen = QGuiApplication::primaryScreen()) area = screen->geometry();
      break;
    case poMainFormCenter:
      if (Application::Exists() && App().MainForm() && App().MainForm() != this)
        area = App().MainForm()->frameGeometry();
      break;
    case poOwnerFormCenter:
      if (owner_) area = owner_->window()->frameGeometry();
      break;
    default:
      return;
  }
  if (area.isEmpty()) return;
  const QSize outer = frameGeometry().size();
  // A 400 by 300 window on a 1920 by 1080 screen lands at 760, 390.
  move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
}

void Form::Show() {
  ApplyPosition();
  QWidget::show();
  activateWindow();
}

void Form::Hide() { QWidget::hide(); }

void Form::Created() {
  if (created_) return;
  created_ = true;
  Fire(OnCreate, this);
}

void Form::Destroy() {
  if (destroyed_) return;
  destroyed_ = true;
  Fire(OnDestroy, this);
}

int Form::ShowModal() {
  if (isVisible() || in_modal_) throw base::Exception("Cannot make a visible window modal");
  // Held as a QPointer, since the opener may be destroyed while the nested loop runs.
  QPointer<QWidget> opener = QApplication::activeWindow();
  in_modal_ = true;
  modal_result_ = mrNone;
  setWindowModality(Qt::ApplicationModal);
  Show();
  Application& app = App();
  for (;;) {
    app.HandleMessage();
    if (app.Terminated()) {
      if (modal_result_ == mrNone) modal_result_ = mrCancel;
      break;
    }
    if (modal_result_ == mrNone && !isVisible()) modal_result_ = mrCancel;
    if (modal_result_ == mrNone) continue;
    CloseAction action = caHide;
    // A veto clears the result and the loop goes on. The chosen action is otherwise not used here:
    // the form is hidden, not deleted, and stays with the caller.
    if (QueryAndClose(caHide, action)) break;
    modal_result_ = mrNone;
  }
  QWidget::hide();
  setWindowModality(Qt::NonModal);
  in_modal_ = false;
  if (opener) opener->activateWindow();
  return modal_result_;
}

// OnCloseQuery, then OnClose with the proposed action; false when either vetoed.
bool Form::QueryAndClose(CloseAction action, CloseAction& chosen) {
  bool can_close = true;
  Fire(OnCloseQuery, this, can_close);
  if (!can_close) return false;
  chosen = action;
  Fire(OnClose, this, chosen);
  return chosen != caNone;
}

void Form::Close() {
  if (in_modal_) {
    // The modal loop sees the result once the running handler has returned.
    modal_result_ = mrCancel;
    return;
  }
  // The form may be deleted before the queued action runs, so the action holds a QPointer rather
  // than this.
  QPointer<Form> self(this);
  DeferUntilHandlerReturns([self] {
    if (self) self->CloseNow();
  });
}

void Form::CloseNow() {
  const bool is_main = Application::Exists() && App().MainForm() == this;
  CloseAction action = caHide;
  if (!QueryAndClose(is_main ? caFree : caHide, action)) return;
  if (is_main) {
    QWidget::hide();
    App().Terminate();
  } else if (action == caMinimize) {
    setWindowState(Qt::WindowMinimized);
  } else {
    QWidget::hide();
    if (action == caFree) {
      // OnDestroy runs while the object is still whole; deleteLater leaves the deletion to the
      // event loop, so frames still using the form can return first.
      Destroy();
      deleteLater();
    }
  }
}

void Form::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (event->spontaneous()) return;
  // Each showing gets a number. After show, hide and show, the queued call holding 1 finds
  // showing_ at 2 and does nothing, so OnActivate fires for the second showing alone.
  const unsigned showing = ++showing_;
  activated_ = false;
  if (Application::Exists()) App().FormShown(this);
  Fire(OnShow, this);
  QPointer<Form> self(this);
  QMetaObject::invokeMethod(
      this,
      [self, showing] {
        if (!self || !self->isVisible() || self->showing_ != showing || self->activated_) return;
        self->activated_ = true;
        Fire(self->OnActivate, self.data());
      },
      Qt::QueuedConnection);
}

void Form::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (event->spontaneous()) return;
  if (Application::Exists()) App().FormHidden(this);
}

void Form::closeEvent(QCloseEvent* event) {
  // The close box: our own Close decides, the window system does not.
  event->ignore();
  // The guard makes the depth at least 1, so Close on a non-modal form queues CloseNow, which runs
  // as this scope ends.
  Guard([this] { Close(); });
}

void Form::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Fire(OnResize, this);
}

Form* FormOf(QWidget* widget) { return widget ? qobject_cast<Form*>(widget->window()) : nullptr; }

}  // namespace ui
