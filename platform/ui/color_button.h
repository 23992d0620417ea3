// A button that shows and chooses a colour. Color keeps what was set,
// symbolic system colours included, until the user picks another one in the
// colour dialog; OnChange runs after such a pick.
#pragma once

#include <functional>

#include <QPushButton>

#include "platform/ui/color.h"

namespace ui {

class ColorButton : public QPushButton {
  Q_OBJECT

 public:
  explicit ColorButton(QWidget* parent = nullptr);

  ui::Color Color() const { return color_; }
  void SetColor(ui::Color color);
  // Runs the colour dialog; true when a colour was chosen.
  bool Choose();

  std::function<void(ColorButton* sender)> OnChange;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ui::Color color_ = clBlack;
};

}  // namespace ui
