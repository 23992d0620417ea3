/*
 * Fills, selects and draws the entries of a combo box and a list box, and keeps the program's
 * changes apart from the user's. The combo box raises programmatic_ around calls that may move its
 * current index, and its signal handler stays quiet meanwhile. The list box needs no such flag,
 * because its handler hangs on item clicks. Sorting rests on AddItem, which finds the place of
 * each new entry and is used again when sorting is switched on.
 */
#include "platform/ui/list_controls.h"

#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextOption>

#include "platform/base/strings.h"
#include "platform/ui/guard.h"

namespace ui {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Draws entries with tab stops every `width` pixels.
class TabDelegate : public QStyledItemDelegate {
 public:
  TabDelegate(QObject* parent, int width) : QStyledItemDelegate(parent), width_(width) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem plain = option;
    initStyleOption(&plain, index);
    const QString text = plain.text;
    plain.text.clear();
    QStyledItemDelegate::paint(painter, plain, index);
    QTextOption text_option;
    text_option.setTabStopDistance(width_);
    text_option.setWrapMode(QTextOption::NoWrap);
    // The view paints its entries with one painter, so the pen must be put back before the next
    // entry is drawn.
    painter->save();
    painter->setPen(option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                : QPalette::Text));
    painter->drawText(QRectF(option.rect.adjusted(2, 0, -2, 0)), text, text_option);
    painter->restore();
  }

 private:
  int width_;
};

}  // namespace

ComboBox::ComboBox(QWidget* parent, ComboStyle style) : QComboBox(parent) {
  setEditable(style == csDropDown);
  // Qt emits this signal for program changes too; the flag is what tells them apart.
  QObject::connect(this, &QComboBox::currentIndexChanged, this, [this] {
    if (!programmatic_) Fire(OnChange, this);
  });
}

int ComboBox::AddItem(const std::string& text, int64_t data) {
  // The earlier value is put back rather than false, so a call made while the flag is already up
  // does not lower it.
  const bool was = programmatic_;
  programmatic_ = true;
  addItem(Q(text), QVariant::fromValue<qlonglong>(data));
  // Qt makes the first entry added to an empty box current by itself; later additions leave the
  // index where it is.
  if (count() == 1) setCurrentIndex(-1);  // adding never chooses an entry
  programmatic_ = was;
  return count() - 1;
}

// An index out of range gives 0, the same as an entry added without data.
int64_t ComboBox::ItemData(int index) const { return itemData(index).toLongLong(); }

void ComboBox::Clear() {
  programmatic_ = true;
  clear();
  programmatic_ = false;
}

void ComboBox::SetItemIndex(int index) {
  programmatic_ = true;
  // With 3 entries, index 3 or -5 becomes -1 and leaves nothing chosen.
  setCurrentIndex(index >= 0 && index < count() ? index : -1);
  programmatic_ = false;
}

void ComboBox::SetText(const std::string& text) {
  if (isEditable()) {
    setEditText(Q(text));
  } else {
    // A text that matches no entry gives -1 from IndexOf, which clears the choice.
    SetItemIndex(IndexOf(text));
  }
}

ListBox::ListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  QObject::connect(this, &QListWidget::itemClicked, this, [this] { Fire(OnClick, this); });
}

int ListBox::AddItem(const std::string& text) {
  int at = count();
  // The scan passes equal entries, so duplicates keep the order they were added in. Adding "b" to
  // "a", "c" stops at "c" and returns 1; indexes from there on move up by one.
  if (sorted_) {
    at = 0;
    while (at < count() && base::CompareText(Item(at), text) <= 0) ++at;
  }
  insertItem(at, Q(text));
  return at;
}

std::string ListBox::Item(int index) const {
  const QListWidgetItem* it = item(index);
  return it ? it->text().toStdString() : std::string();
}

void ListBox::SetSorted(bool sorted) {
  // Must be set before the entries are added again below, as AddItem reads it to place them.
  // Switching sorting off leaves the present order, and switching it on loses the selection with
  // clear().
  sorted_ = sorted;
  if (!sorted) return;
  std::vector<std::string> texts;
  for (int i = 0; i < count(); ++i) texts.push_back(Item(i));
  clear();
  for (const auto& t : texts) AddItem(t);
}

void ListBox::SetMultiSelect(bool multi) {
  setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void ListBox::SetTabWidth(int width) {
  tab_width_ = width;
  QAbstractItemDelegate* old = itemDelegate();
  setItemDelegate(width > 0 ? new TabDelegate(this, width) : new QStyledItemDelegate(this));
  // Qt does not delete a replaced delegate. Only one owned by this list is released, and later,
  // from the event loop, in case it is still in use.
  if (old && old->parent() == this) old->deleteLater();
}

void ListBox::SetItemIndex(int index) { setCurrentRow(index >= 0 && index < count() ? index : -1); }

bool ListBox::Selected(int index) const {
  const QListWidgetItem* it = item(index);
  return it && it->isSelected();
}

void ListBox::SetSelected(int index, bool selected) {
  if (QListWidgetItem* it = item(index)) it->setSelected(selected);
}

}  // namespace ui
