// A top-level window of the programs.
//
// States of a form and what moves between them:
//   hidden --Show--> shown (non-modal) --Close/close box--> hidden
//   hidden --ShowModal--> modal: a nested loop runs with every other window
//     disabled; a non-zero ModalResult (Close sets mrCancel) ends the loop
//     once the running handler has returned, after OnCloseQuery (may veto,
//     which sets ModalResult back to mrNone) and OnClose (caNone vetoes too).
// OnActivate runs exactly once per showing, after the form is on the screen:
// never again when a nested modal dialog closes and gives the focus back, nor
// when the user switches applications. A Close requested inside a handler
// takes effect when that handler returns. Closing the main form terminates
// the application. OnDestroy runs once, from Destroy (the application calls
// it for the forms it created).
#pragma once

#include <functional>
#include <string>

#include <QWidget>

#include "platform/ui/color.h"
#include "platform/ui/input_events.h"

namespace ui {

enum BorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using BorderIcons = unsigned;
inline constexpr BorderIcons biSystemMenu = 1, biMinimize = 2, biMaximize = 4;
enum FormPosition { poDesigned, poDefault, poScreenCenter, poDesktopCenter, poMainFormCenter,
                    poOwnerFormCenter };
enum WindowState { wsNormal, wsMinimized, wsMaximized };
enum CloseAction { caNone, caHide, caFree, caMinimize };

inline constexpr int mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4,
                     mrIgnore = 5, mrYes = 6, mrNo = 7, mrAll = 8;

class Form : public QWidget {
  Q_OBJECT

 public:
  // owner places a poOwnerFormCenter form; the form is a window of its own.
  explicit Form(QWidget* owner = nullptr);
  ~Form() override;

  std::string Caption() const;
  void SetCaption(const std::string& caption);

  // Left and Top place the window's outer corner. The window manager's frame
  // is not counted in the sizes: a frame appears only after the window is
  // shown, and a size read back must equal the size set, or a placement
  // stored at the end of one run would grow the window at the next.
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetLeft(int left);
  void SetTop(int top);
  void SetWidth(int width);
  void SetHeight(int height);
  void SetBounds(int left, int top, int width, int height);
  int ClientWidth() const { return width(); }
  int ClientHeight() const { return height(); }
  void SetClientWidth(int width) { SetWidth(width); }
  void SetClientHeight(int height) { SetHeight(height); }

  ui::BorderStyle BorderStyle() const { return border_style_; }
  void SetBorderStyle(ui::BorderStyle style);
  ui::BorderIcons BorderIcons() const { return border_icons_; }
  void SetBorderIcons(ui::BorderIcons icons);
  FormPosition Position() const { return position_; }
  void SetPosition(FormPosition position) { position_ = position; }
  ui::WindowState WindowState() const;
  void SetWindowState(ui::WindowState state);
  QFont Font() const { return font(); }
  void SetFont(const QFont& f) { setFont(f); }
  ui::Color Color() const { return color_; }
  void SetColor(ui::Color color);

  int Tag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }
  int ModalResult() const { return modal_result_; }
  void SetModalResult(int result) { modal_result_ = result; }
  bool KeyPreview() const { return key_preview_; }
  void SetKeyPreview(bool preview) { key_preview_ = preview; }
  bool Visible() const { return isVisible(); }
  void SetVisible(bool visible);
  bool IsModal() const { return in_modal_; }

  void Show();
  void Hide();
  // Raises when the form is already visible.
  int ShowModal();
  void Close();
  // Runs OnCreate; the application does it for the forms it creates.
  void Created();
  // Runs OnDestroy once.
  void Destroy();

  // Key, mouse, wheel and drag handlers of the form itself.
  InputHandlers& Input() { return Events(this); }

  std::function<void(Form* sender)> OnCreate;
  std::function<void(Form* sender)> OnActivate;
  std::function<void(Form* sender)> OnShow;
  std::function<void(Form* sender)> OnResize;
  std::function<void(Form* sender, bool& can_close)> OnCloseQuery;
  std::function<void(Form* sender, CloseAction& action)> OnClose;
  std::function<void(Form* sender)> OnDestroy;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void CloseNow();
  bool QueryAndClose(CloseAction action, CloseAction& chosen);
  void ApplyWindowFlags();
  void ApplyPosition();

  ui::BorderStyle border_style_ = bsSizeable;
  ui::BorderIcons border_icons_ = biSystemMenu | biMinimize | biMaximize;
  FormPosition position_ = poDesigned;
  ui::Color color_ = clBtnFace;
  int tag_ = 0;
  int modal_result_ = mrNone;
  bool key_preview_ = false;
  bool in_modal_ = false;
  bool positioned_ = false;
  bool created_ = false;
  bool destroyed_ = false;
  bool activated_ = false;
  unsigned showing_ = 0;
  QWidget* owner_;
};

// The form a widget lies on, or null.
Form* FormOf(QWidget* widget);

}  // namespace ui
