/*
 * Draws and drives a two-level list whose geometry is computed anew from the sections whenever it
 * is needed. Rows() is the single source of layout: hit testing, key movement, the scroll range
 * and painting walk its result, so they agree on where a row lies. Section setters write their
 * field and call Changed() on the box, which refreshes the scroll range and repaints unless an
 * update is in progress. Mouse and key input goes through UserSelect, which can fire OnChange,
 * while selection by the program goes straight to SetSelection. Contracting or expanding by the
 * user passes through Toggle.
 */
#include "platform/ui/section_list_box.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "platform/base/exception.h"
#include "platform/base/strings.h"
#include "platform/ui/guard.h"
#include "platform/ui/image_list.h"
#include "platform/ui/menus.h"

namespace ui {
namespace {

[[noreturn]] void IndexError(int index) {
  throw base::Exception("List index out of bounds (" + base::IntToStr(index) + ")");
}

}  // namespace

// Colour and font are copied from the box here, so a later SetSectionColor or SetSectionFont
// affects just the sections added afterwards. The box is held by plain pointer and must outlive
// the section.
ListSection::ListSection(SectionListBox* box)
    : box_(box), color_(box->SectionColor()), font_(box->SectionFont()) {}

void ListSection::CheckIndex(int index) const {
  if (index < 0 || index >= ItemCount()) IndexError(index);
}

void ListSection::SetCaption(const std::string& caption) {
  caption_ = caption;
  box_->Changed();
}

const std::string& ListSection::Item(int index) const {
  CheckIndex(index);
  return items_[static_cast<size_t>(index)];
}

int ListSection::AddItem(const std::string& caption) {
  items_.push_back(caption);
  // items_ and images_ run in parallel and must grow together, since one index addresses both; -1
  // stands until SetItemImageIndex assigns an image.
  images_.push_back(-1);
  box_->Changed();
  return ItemCount() - 1;
}

int ListSection::ItemImageIndex(int index) const {
  CheckIndex(index);
  return images_[static_cast<size_t>(index)];
}

void ListSection::SetItemImageIndex(int index, int image) {
  CheckIndex(index);
  images_[static_cast<size_t>(index)] = image;
  box_->Changed();
}

void ListSection::SetState(SectionState state) {
  state_ = state;
  box_->Changed();
}

void ListSection::SetColor(ui::Color color) {
  color_ = color;
  box_->Changed();
}

void ListSection::SetFont(const QFont& font) {
  font_ = font;
  box_->Changed();
}

void ListSection::SetFontColor(ui::Color color) {
  font_color_ = color;
  box_->Changed();
}

void ListSection::SetFontUsage(ui::FontUsage usage) {
  font_usage_ = usage;
  box_->Changed();
}

SectionListBox::SectionListBox(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setFrameShape(QFrame::NoFrame);  // the designed flat look
  section_font_ = font();
  // No sideways scrolling: rows are as wide as the viewport and long captions are cut off.
  horizontalScrollBar()->setRange(0, 0);
}

SectionListBox::~SectionListBox() = default;

// The reference stays valid while further sections are added, because the vector holds pointers
// and moves just those. ClearSections destroys the section and ends its validity.
ListSection& SectionListBox::AddSection(const std::string& caption) {
  sections_.push_back(std::unique_ptr<ListSection>(new ListSection(this)));
  sections_.back()->caption_ = caption;
  Changed();
  return *sections_.back();
}

ListSection& SectionListBox::Section(int index) {
  if (index < 0 || index >= SectionCount()) IndexError(index);
  return *sections_[static_cast<size_t>(index)];
}

void SectionListBox::ClearSections() {
  sections_.clear();
  // The old indices would point past the now empty list, and the key handler passes the selected
  // section to Section(), which raises when out of range.
  selected_section_ = selected_item_ = -1;
  Changed();
}

void SectionListBox::EndUpdate() {
  // BeginUpdate calls nest, so the refresh happens when the outermost one ends. A surplus
  // EndUpdate leaves the counter at zero and just refreshes.
  if (updating_ > 0) --updating_;
  Changed();
}

void SectionListBox::Changed() {
  if (updating_ > 0) return;
  UpdateScrollRange();
  viewport()->update();
}

// Lists the visible rows from the top in content coordinates. With the default heights of 22 and
// 18, an expanded section of two items followed by a contracted one gives tops 0, 22, 40 and 58.
std::vector<SectionListBox::Row> SectionListBox::Rows() const {
  std::vector<Row> rows;
  int top = 0;
  for (int s = 0; s < SectionCount(); ++s) {
    rows.push_back({s, -1, top, section_height_});
    top += section_height_;
    const ListSection& section = *sections_[static_cast<size_t>(s)];
    if (section.State() != lssExpanded) continue;
    for (int k = 0; k < section.ItemCount(); ++k) {
      rows.push_back({s, k, top, item_height_});
      top += item_height_;
    }
  }
  return rows;
}

int SectionListBox::RowTop(int section, int item) const {
  for (const Row& row : Rows()) {
    if (row.section == section && row.item == item) return row.top;
  }
  return -1;
}

SectionListBox::Hit SectionListBox::HitAtViewport(QPoint p) const {
  const int y = p.y() + verticalScrollBar()->value();
  for (const Row& row : Rows()) {
    // The bottom edge is exclusive, so adjoining rows share no pixel: with a 22-pixel header at
    // the top, y = 21 hits the header and y = 22 the row below. The x coordinate plays no part.
    if (y >= row.top && y < row.top + row.height) return {row.section, row.item};
  }
  return {};
}

SectionListBox::Hit SectionListBox::HitTest(int x, int y) const {
  return HitAtViewport(viewport()->mapFrom(this, QPoint(x, y)));
}

// Takes the indices unchecked, so callers validate them first. It repaints even during an update,
// as the row geometry is unaffected.
void SectionListBox::SetSelection(int section, int item) {
  selected_section_ = section;
  selected_item_ = item;
  viewport()->update();
}

void SectionListBox::SelectItem(int section, int item) {
  if (section < 0 || section >= SectionCount()) return;
  ListSection& s = Section(section);
  if (item < 0 || item >= s.ItemCount()) return;
  // An item in a contracted section has no row, so the section is opened first. Other sections
  // stay as they are, because OneExpanded takes effect in Toggle.
  if (s.State() != lssExpanded) s.SetState(lssExpanded);
  SetSelection(section, item);
}

void SectionListBox::SelectSection(int section) {
  if (section < 0 || section >= SectionCount()) return;
  SetSelection(section, -1);
}

void SectionListBox::UserSelect(int section, int item) {
  if (section == selected_section_ && item == selected_item_) return;
  SetSelection(section, item);
  // During an update the selection still moves, but its event is dropped, not postponed to
  // EndUpdate.
  if (updating_ == 0) Fire(OnChange, this, section, item);
}

void SectionListBox::Toggle(int section) {
  ListSection& s = Section(section);
  const bool expand = s.State() != lssExpanded;
  if (expand && one_expanded_) {
    // Writes state_ directly, not through SetState, so that the whole switch costs one Changed()
    // call below.
    for (auto& other : sections_) other->state_ = lssContracted;
  }
  s.state_ = expand ? lssExpanded : lssContracted;
  Changed();
  // The selected item has just lost its row, so the selection moves up to the header, and OnChange
  // reports that as a user move.
  if (!expand && selected_section_ == section && selected_item_ >= 0) UserSelect(section, -1);
}

void SectionListBox::mousePressEvent(QMouseEvent* event) {
  const Hit hit = HitAtViewport(event->position().toPoint());
  // Remembered for the release, which counts as a click just when it lands on the same row.
  // Selection already happens on the press; toggling waits for the release.
  pressed_ = hit;
  if (hit.section < 0) return;
  if (event->button() == Qt::LeftButton) {
    UserSelect(hit.section, hit.item);
    return;
  }
  if (event->button() != Qt::RightButton) return;
  if (hit.item < 0) {
    Fire(OnSectionRClick, this, hit.section);
  } else {
    Fire(OnSubItemRClick, this, hit.section, hit.item);
  }
  if (popup_) popup_->Popup(event->globalPosition().toPoint(), this);
}

void SectionListBox::mouseReleaseEvent(QMouseEvent* event) {
  const Hit hit = HitAtViewport(event->position().toPoint());
  // The section test rules out a press and release that both miss the rows, which would otherwise
  // compare equal as (-1, -1).
  const bool same = hit.section >= 0 && hit.section == pressed_.section && hit.item == pressed_.item;
  pressed_ = {};
  if (!same || event->button() != Qt::LeftButton) return;
  if (hit.item < 0) {
    Toggle(hit.section);
    Fire(OnSectionClick, this, hit.section);
  } else {
    Fire(OnSubItemClick, this, hit.section, hit.item);
  }
}

void SectionListBox::MoveSelection(int step) {
  const std::vector<Row> rows = Rows();
  if (rows.empty()) return;
  int at = -1;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].section == selected_section_ && rows[i].item == selected_item_) at = static_cast<int>(i);
  }
  // A selection without a visible row, or none at all, starts at the first row whatever the
  // direction. Otherwise the step stops at both ends: with 4 rows, Down on row 3 stays at 3.
  const int next = at < 0 ? 0 : std::clamp(at + step, 0, static_cast<int>(rows.size()) - 1);
  const Row& row = rows[static_cast<size_t>(next)];
  UserSelect(row.section, row.item);
  const int top = row.top - verticalScrollBar()->value();
  // A row that is partly or wholly outside is scrolled to the top of the viewport; the scroll bar
  // limits the value to its range near the end of the list.
  if (top < 0 || top + row.height > viewport()->height()) verticalScrollBar()->setValue(row.top);
}

void SectionListBox::keyPressEvent(QKeyEvent* event) {
  const bool on_header = selected_section_ >= 0 && selected_item_ < 0;
  switch (event->key()) {
    case Qt::Key_Up: MoveSelection(-1); break;
    case Qt::Key_Down: MoveSelection(1); break;
    case Qt::Key_Right:
      if (on_header && Section(selected_section_).State() != lssExpanded) Toggle(selected_section_);
      break;
    case Qt::Key_Left:
      // Works from an item as well as from the header: Toggle then contracts the section and
      // selects its header.
      if (selected_section_ >= 0 && Section(selected_section_).State() == lssExpanded) {
        Toggle(selected_section_);
      }
      break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
  }
  event->accept();
}

void SectionListBox::UpdateScrollRange() {
  const std::vector<Row> rows = Rows();
  // Rows are stacked without gaps, so the bottom of the last one is the content height. A last row
  // at 58 with height 22 gives 80, and a viewport of 50 then scrolls from 0 to 30.
  const int total = rows.empty() ? 0 : rows.back().top + rows.back().height;
  verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
  verticalScrollBar()->setPageStep(viewport()->height());
  verticalScrollBar()->setSingleStep(item_height_);
}

void SectionListBox::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollRange();
}

void SectionListBox::PaintRow(QPainter& painter, const Row& row) const {
  const ListSection& section = *sections_[static_cast<size_t>(row.section)];
  const bool selected = row.section == selected_section_ && row.item == selected_item_;
  const QRect rect(0, row.top - verticalScrollBar()->value(), viewport()->width(), row.height);
  const bool header = row.item < 0;
  // A section's own colour fills its header alone; item rows take the colour of the list.
  QColor background = ToQColor(header ? section.Color() : color_);
  QColor text = ToQColor(header || section.FontUsage() == fuSubItems ? section.FontColor() : clWindowText);
  if (selected) {
    background = ToQColor(selected_color_);
    text = ToQColor(selected_font_color_);
  }
  painter.fillRect(rect, background);
  int x = header ? 4 : item_indent_;
  if (header) {
    // The node glyph: a box with a minus for expanded, a plus for contracted.
    const QRect glyph(x, rect.top() + (rect.height() - 9) / 2, 9, 9);
    painter.setPen(ToQColor(clBtnShadow));
    painter.drawRect(glyph);
    painter.setPen(text);
    painter.drawLine(glyph.left() + 2, glyph.center().y(), glyph.right() - 2, glyph.center().y());
    if (section.State() != lssExpanded)
      painter.drawLine(glyph.center().x(), glyph.top() + 2, glyph.center().x(), glyph.bottom() - 2);
    x = section_indent_;
  } else if (images_) {
    const QPixmap image = images_->Image(section.images_[static_cast<size_t>(row.item)]);
    if (!image.isNull()) painter.drawPixmap(x, rect.top() + (rect.height() - image.height()) / 2, image);
    // The image column is reserved even when the item has no picture, which keeps the captions
    // aligned.
    x += images_->Width() + image_spacing_;
  }
  painter.setFont(header ? section.Font() : (section.FontUsage() == fuSubItems ? section.Font() : font()));
  if (!header && section.FontUsage() == fuSubItems) {
    // With fuSubItems the items share the section font's family and size, but bold and italic
    // remain marks of the header.
    QFont item_font = painter.font();
    item_font.setBold(false);
    item_font.setItalic(false);
    painter.setFont(item_font);
  }
  painter.setPen(text);
  const std::string& caption = header ? section.Caption() : section.items_[static_cast<size_t>(row.item)];
  painter.drawText(rect.adjusted(x, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   QString::fromStdString(caption));
}

void SectionListBox::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), ToQColor(color_));
  const int scroll = verticalScrollBar()->value();
  for (const Row& row : Rows()) {
    // Rows clear of the viewport are skipped, so a long list costs drawing time just for what
    // shows.
    if (row.top + row.height < scroll || row.top > scroll + viewport()->height()) continue;
    PaintRow(painter, row);
  }
}

}  // namespace ui
