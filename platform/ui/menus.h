// Menus: items with "&" access keys, short-cuts, check marks and a Name by
// which a shared handler recognises its Sender; pop-up menus remember the
// control they were opened on.
#pragma once

#include <functional>
#include <string>

#include <QAction>
#include <QMenu>
#include <QPointer>

#include "platform/ui/keys.h"

class QMenuBar;

namespace ui {

// The key combination of a virtual key and shift state, as a short-cut.
QKeySequence ShortCut(int virtual_key, ShiftState shift = 0);

class MenuItem : public QAction {
  Q_OBJECT

 public:
  MenuItem(QObject* owner, const std::string& name, const std::string& caption);

  std::string Name() const { return objectName().toStdString(); }
  std::string Caption() const { return text().toStdString(); }
  void SetCaption(const std::string& caption) { setText(QString::fromStdString(caption)); }
  bool Checked() const { return isChecked(); }
  void SetChecked(bool checked);
  bool Enabled() const { return isEnabled(); }
  void SetEnabled(bool enabled) { setEnabled(enabled); }
  bool Visible() const { return isVisible(); }
  void SetVisible(bool visible) { setVisible(visible); }
  void SetShortCut(const QKeySequence& keys) { setShortcut(keys); }

  // Sender is the item itself.
  std::function<void(MenuItem* sender)> OnClick;
};

// Adds an item to a menu; caption "-" adds a separator.
MenuItem* AddMenuItem(QMenu* menu, const std::string& name, const std::string& caption,
                      std::function<void(MenuItem*)> on_click = nullptr);
// The main menu of a window, placed above the window's layout when it has one.
QMenuBar* AddMainMenu(QWidget* window);
QMenu* AddSubMenu(QMenuBar* bar, const std::string& caption);
QMenu* AddSubMenu(QMenu* menu, const std::string& caption);

class PopupMenu : public QMenu {
  Q_OBJECT

 public:
  explicit PopupMenu(QWidget* owner = nullptr) : QMenu(owner) {}

  // Opens on right clicks of the control, with the control as PopupComponent.
  void AttachTo(QWidget* control);
  void Popup(QPoint global, QWidget* component);
  QWidget* PopupComponent() const { return component_; }

  std::function<void(PopupMenu* sender)> OnPopup;

 private:
  QPointer<QWidget> component_;
};

}  // namespace ui
