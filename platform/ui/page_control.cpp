/*
 * Keeps a set of tab pages and reports the user's page changes through OnChange. Adding, removing
 * or selecting a page in code can move Qt's current index, so those calls raise programmatic_ to
 * mute the signal.
 */
#include "platform/ui/page_control.h"

#include <QTabBar>

#include "platform/ui/guard.h"

namespace ui {

PageControl::PageControl(QWidget* parent) : QTabWidget(parent) {
  QObject::connect(this, &QTabWidget::currentChanged, this, [this] {
    if (!programmatic_) Fire(OnChange, this);
  });
}

QWidget* PageControl::AddPage(const std::string& caption) {
  auto* page = new QWidget(this);
  programmatic_ = true;
  addTab(page, QString::fromStdString(caption));
  programmatic_ = false;
  return page;
}

void PageControl::DeletePage(int index) {
  QWidget* page = widget(index);
  // An index out of range does nothing.
  if (!page) return;
  programmatic_ = true;
  removeTab(index);
  programmatic_ = false;
  // removeTab only detaches the page, so it must be deleted here.
  delete page;
}

void PageControl::Clear() {
  while (count() > 0) DeletePage(count() - 1);
}

void PageControl::SetPageCaption(int index, const std::string& caption) {
  setTabText(index, QString::fromStdString(caption));
}

void PageControl::SetActivePageIndex(int index) {
  programmatic_ = true;
  setCurrentIndex(index);
  programmatic_ = false;
}

void PageControl::SetStyle(TabStyle style) {
  style_ = style;
  setDocumentMode(style != tsTabs);
  tabBar()->setDrawBase(style == tsTabs);
  tabBar()->setExpanding(false);
}

int PageControl::IndexOfTabAt(int x, int y) const {
  // tabAt expects the tab bar's own coordinates.
  const QPoint in_bar = tabBar()->mapFrom(this, QPoint(x, y));
  return tabBar()->tabAt(in_bar);
}

}  // namespace ui
