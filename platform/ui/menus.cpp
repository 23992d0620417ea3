/*
 * Builds menu bars, submenus and items on Qt's own classes and passes their signals to the OnClick
 * and OnPopup handlers through Fire. Items belong to the menu they are added to and are destroyed
 * with it. A context-menu request on an attached control leads to Popup, which notes the control,
 * runs OnPopup and then shows the menu, so the handler can still adjust the items.
 */
#include "platform/ui/menus.h"

#include <QLayout>
#include <QMenuBar>

#include "platform/ui/guard.h"

namespace ui {
namespace {

// Codes not covered, such as VK_TAB, become Key_unknown. F5 (116) is Key_F1 + 4.
Qt::Key QtKeyOf(int vk) {
  if (vk >= 'A' && vk <= 'Z') return static_cast<Qt::Key>(Qt::Key_A + (vk - 'A'));
  if (vk >= '0' && vk <= '9') return static_cast<Qt::Key>(Qt::Key_0 + (vk - '0'));
  if (vk >= VK_F1 && vk <= VK_F12) return static_cast<Qt::Key>(Qt::Key_F1 + (vk - VK_F1));
  switch (vk) {
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_DELETE: return Qt::Key_Delete;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_SPACE: return Qt::Key_Space;
    case VK_ADD: return Qt::Key_Plus;
    case VK_SUBTRACT: return Qt::Key_Minus;
    default: return Qt::Key_unknown;
  }
}

}  // namespace

QKeySequence ShortCut(int virtual_key, ShiftState shift) {
  Qt::KeyboardModifiers mods;
  // Mouse-button bits are ignored; 'S' with ssCtrl gives Ctrl+S.
  if (shift & ssShift) mods |= Qt::ShiftModifier;
  if (shift & ssCtrl) mods |= Qt::ControlModifier;
  if (shift & ssAlt) mods |= Qt::AltModifier;
  return QKeySequence(QKeyCombination(mods, QtKeyOf(virtual_key)));
}

MenuItem::MenuItem(QObject* owner, const std::string& name, const std::string& caption)
    : QAction(QString::fromStdString(caption), owner) {
  setObjectName(QString::fromStdString(name));
  // OnClick is read when the signal arrives, so it may be assigned after construction.
  QObject::connect(this, &QAction::triggered, this, [this] { Fire(OnClick, this); });
}

void MenuItem::SetChecked(bool checked) {
  // The item stays checkable afterwards, so Qt flips the mark on a click before OnClick runs.
  setCheckable(true);
  setChecked(checked);
}

MenuItem* AddMenuItem(QMenu* menu, const std::string& name, const std::string& caption,
                      std::function<void(MenuItem*)> on_click) {
  auto* item = new MenuItem(menu, name, caption);
  if (caption == "-") item->setSeparator(true);
  item->OnClick = std::move(on_click);
  menu->addAction(item);
  return item;
}

QMenuBar* AddMainMenu(QWidget* window) {
  auto* bar = new QMenuBar(window);
  // Without a layout the bar is just a child of the window, and placing it is left to the caller.
  if (QLayout* layout = window->layout()) layout->setMenuBar(bar);
  return bar;
}

QMenu* AddSubMenu(QMenuBar* bar, const std::string& caption) {
  return bar->addMenu(QString::fromStdString(caption));
}

QMenu* AddSubMenu(QMenu* menu, const std::string& caption) {
  return menu->addMenu(QString::fromStdString(caption));
}

void PopupMenu::AttachTo(QWidget* control) {
  control->setContextMenuPolicy(Qt::CustomContextMenu);
  // The position arrives in the control's coordinates, but exec needs screen ones. The connection
  // ends when either object is destroyed. Attaching the same control twice would open the menu
  // twice.
  QObject::connect(control, &QWidget::customContextMenuRequested, this,
                   [this, control](const QPoint& pos) { Popup(control->mapToGlobal(pos), control); });
}

void PopupMenu::Popup(QPoint global, QWidget* component) {
  component_ = component;
  Fire(OnPopup, this);
  // Blocks until the menu closes. component_ is kept, so item handlers can still ask for
  // PopupComponent; it turns null if the control is destroyed.
  exec(global);
}

}  // namespace ui
