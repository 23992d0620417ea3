// The navigation list: sections with a caption, each holding items with an
// image, shown expanded or contracted.
//
// Layout, from the top: every section is a header row of SectionHeight
// pixels; an expanded section is followed by one row of ItemHeight pixels per
// item. Items are indented by ItemIndent, their image followed by
// ImageSpacing pixels before the caption; headers by SectionIndent.
// Selection is (section, item), item -1 for a header, (-1, -1) for none.
// OnChange runs only when the user moves the selection (mouse or keys), not
// when the program selects an entry and not between BeginUpdate and
// EndUpdate. The right-click events run before the pop-up menu opens.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractScrollArea>
#include <QFont>

#include "platform/ui/color.h"

namespace ui {

class ImageList;
class PopupMenu;
class SectionListBox;

enum SectionState { lssExpanded, lssContracted };
// fuSubItems: the items are drawn in the colour of the section's font.
enum FontUsage { fuSection, fuSubItems };

class ListSection {
 public:
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  int ItemCount() const { return static_cast<int>(items_.size()); }
  const std::string& Item(int index) const;  // raises when out of range
  int AddItem(const std::string& caption);   // returns its index
  int ItemImageIndex(int index) const;
  void SetItemImageIndex(int index, int image);  // raises when out of range
  SectionState State() const { return state_; }
  void SetState(SectionState state);
  ui::Color Color() const { return color_; }
  void SetColor(ui::Color color);
  const QFont& Font() const { return font_; }
  void SetFont(const QFont& font);
  ui::Color FontColor() const { return font_color_; }
  void SetFontColor(ui::Color color);
  ui::FontUsage FontUsage() const { return font_usage_; }
  void SetFontUsage(ui::FontUsage usage);

 private:
  friend class SectionListBox;
  explicit ListSection(SectionListBox* box);
  void CheckIndex(int index) const;

  SectionListBox* box_;
  std::string caption_;
  std::vector<std::string> items_;
  std::vector<int> images_;
  SectionState state_ = lssContracted;
  ui::Color color_;
  QFont font_;
  ui::Color font_color_ = clWindowText;
  ui::FontUsage font_usage_ = fuSection;
};

class SectionListBox : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit SectionListBox(QWidget* parent = nullptr);
  ~SectionListBox() override;

  struct Hit {
    int section = -1;  // -1: no row at the point
    int item = -1;     // -1: the section's header
  };

  // New sections take SectionColor and SectionFont and start contracted.
  ListSection& AddSection(const std::string& caption);
  ListSection& Section(int index);  // raises when out of range
  int SectionCount() const { return static_cast<int>(sections_.size()); }
  void ClearSections();

  int SelectedSection() const { return selected_section_; }
  int SelectedItem() const { return selected_item_; }
  // Selects item k of section s, expanding s first; nothing when out of range.
  void SelectItem(int section, int item);
  void SelectSection(int section);
  // No entry selected; OnChange does not run.
  void ClearSelection() { SetSelection(-1, -1); }

  // Row under a point in the control's own coordinates (as the drop
  // handlers receive them).
  Hit HitTest(int x, int y) const;
  // Top of a row in content coordinates (scrolling not applied); -1 when hidden.
  int RowTop(int section, int item) const;

  void BeginUpdate() { ++updating_; }
  void EndUpdate();

  bool OneExpanded() const { return one_expanded_; }
  void SetOneExpanded(bool one) { one_expanded_ = one; }
  int SectionHeight() const { return section_height_; }
  void SetSectionHeight(int h) { section_height_ = h; Changed(); }
  int ItemHeight() const { return item_height_; }
  void SetItemHeight(int h) { item_height_ = h; Changed(); }
  int SectionIndent() const { return section_indent_; }
  void SetSectionIndent(int v) { section_indent_ = v; Changed(); }
  int ItemIndent() const { return item_indent_; }
  void SetItemIndent(int v) { item_indent_ = v; Changed(); }
  int ImageSpacing() const { return image_spacing_; }
  void SetImageSpacing(int v) { image_spacing_ = v; Changed(); }
  ui::Color SectionColor() const { return section_color_; }
  void SetSectionColor(ui::Color c) { section_color_ = c; }
  const QFont& SectionFont() const { return section_font_; }
  void SetSectionFont(const QFont& f) { section_font_ = f; }
  ui::Color Color() const { return color_; }
  void SetColor(ui::Color c) { color_ = c; Changed(); }
  ui::Color SelectedColor() const { return selected_color_; }
  void SetSelectedColor(ui::Color c) { selected_color_ = c; Changed(); }
  ui::Color SelectedFontColor() const { return selected_font_color_; }
  void SetSelectedFontColor(ui::Color c) { selected_font_color_ = c; Changed(); }
  void SetImages(const ImageList* images) { images_ = images; Changed(); }
  void SetPopupMenu(PopupMenu* menu) { popup_ = menu; }

  std::function<void(SectionListBox* sender, int section, int item)> OnChange;
  std::function<void(SectionListBox* sender, int section, int item)> OnSubItemClick;
  std::function<void(SectionListBox* sender, int section, int item)> OnSubItemRClick;
  std::function<void(SectionListBox* sender, int section)> OnSectionClick;
  std::function<void(SectionListBox* sender, int section)> OnSectionRClick;

  // Called by the sections when they change.
  void Changed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Row {
    int section;
    int item;
    int top;
    int height;
  };
  std::vector<Row> Rows() const;
  Hit HitAtViewport(QPoint p) const;
  void UserSelect(int section, int item);
  void SetSelection(int section, int item);
  void Toggle(int section);
  void MoveSelection(int step);
  void UpdateScrollRange();
  void PaintRow(class QPainter& painter, const Row& row) const;

  std::vector<std::unique_ptr<ListSection>> sections_;
  int selected_section_ = -1;
  int selected_item_ = -1;
  Hit pressed_;
  int updating_ = 0;
  bool one_expanded_ = false;
  int section_height_ = 22;
  int item_height_ = 18;
  int section_indent_ = 22;
  int item_indent_ = 10;
  int image_spacing_ = 4;
  ui::Color section_color_ = clBtnFace;
  QFont section_font_;
  ui::Color color_ = clWindow;
  ui::Color selected_color_ = clHighlight;
  ui::Color selected_font_color_ = clHighlightText;
  const ImageList* images_ = nullptr;
  PopupMenu* popup_ = nullptr;
};

}  // namespace ui
