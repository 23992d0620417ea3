// Tab pages added and removed at run time. ActivePageIndex set by the
// program does not run OnChange; a tab the user picks does. IndexOfTabAt is
// the hit test of a drop on the tab bar.
#pragma once

#include <functional>
#include <string>

#include <QTabWidget>

namespace ui {

enum TabStyle { tsTabs, tsButtons, tsFlatButtons };

class PageControl : public QTabWidget {
  Q_OBJECT

 public:
  explicit PageControl(QWidget* parent = nullptr);

  // A new page at the end; the page control owns it.
  QWidget* AddPage(const std::string& caption);
  void DeletePage(int index);
  void Clear();
  int PageCount() const { return count(); }
  QWidget* Page(int index) const { return widget(index); }
  std::string PageCaption(int index) const { return tabText(index).toStdString(); }
  void SetPageCaption(int index, const std::string& caption);
  int ActivePageIndex() const { return currentIndex(); }
  void SetActivePageIndex(int index);
  TabStyle Style() const { return style_; }
  void SetStyle(TabStyle style);
  // Index of the tab at a point of the control's own coordinates, -1 for none.
  int IndexOfTabAt(int x, int y) const;

  std::function<void(PageControl* sender)> OnChange;

 private:
  bool programmatic_ = false;
  TabStyle style_ = tsTabs;
};

}  // namespace ui
