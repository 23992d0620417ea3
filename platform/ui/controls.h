// Labels, buttons, edits and check boxes with the properties the forms use.
// Events are std::function members run inside the guard; mouse and key
// events of any control come from Events(control) (input_events.h).
#pragma once

#include <functional>
#include <string>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "platform/ui/color.h"

class QShortcut;

namespace ui {

enum Alignment { taLeftJustify, taRightJustify, taCenter };

class Label : public QLabel {
  Q_OBJECT

 public:
  explicit Label(QWidget* parent = nullptr, const std::string& caption = "");
  std::string Caption() const { return text().toStdString(); }
  void SetCaption(const std::string& caption) { setText(QString::fromStdString(caption)); }
  std::string Hint() const { return toolTip().toStdString(); }
  void SetHint(const std::string& hint) { setToolTip(QString::fromStdString(hint)); }
  void SetAlignment(ui::Alignment alignment);
  void SetTransparent(bool transparent) { setAutoFillBackground(!transparent); }
  void SetFontColor(ui::Color color);
};

// A push button. A non-zero ModalResult closes its modal form with that
// result when clicked; a Cancel button is clicked by Esc, a Default one by
// Enter.
class Button : public QPushButton {
  Q_OBJECT

 public:
  explicit Button(QWidget* parent = nullptr, const std::string& caption = "");
  std::string Caption() const { return text().toStdString(); }
  void SetCaption(const std::string& caption) { setText(QString::fromStdString(caption)); }
  int ModalResult() const { return modal_result_; }
  void SetModalResult(int result) { modal_result_ = result; }
  void SetDefault(bool is_default);
  void SetCancel(bool is_cancel);

  std::function<void(Button* sender)> OnClick;

 private:
  int modal_result_ = 0;
  QShortcut* cancel_key_ = nullptr;
};

// The flat tool-bar button; the hint shows as its tool tip.
class SpeedButton : public QToolButton {
  Q_OBJECT

 public:
  explicit SpeedButton(QWidget* parent = nullptr, const std::string& hint = "");
  void SetHint(const std::string& hint) { setToolTip(QString::fromStdString(hint)); }
  std::string Hint() const { return toolTip().toStdString(); }
  void SetFlat(bool flat) { setAutoRaise(flat); }

  std::function<void(SpeedButton* sender)> OnClick;
};

class Edit : public QLineEdit {
  Q_OBJECT

 public:
  explicit Edit(QWidget* parent = nullptr);
  std::string Text() const { return text().toStdString(); }
  void SetText(const std::string& text) { setText(QString::fromStdString(text)); }
  // 0: no limit.
  int MaxLength() const { return max_length_; }
  void SetMaxLength(int length);
  // '\0' shows the text; another character hides it.
  void SetPasswordChar(char c);
  bool ReadOnly() const { return isReadOnly(); }
  void SetReadOnly(bool read_only) { setReadOnly(read_only); }
  void SelectAll() { selectAll(); }

  std::function<void(Edit* sender)> OnChange;

 private:
  int max_length_ = 0;
};

class Memo : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit Memo(QWidget* parent = nullptr);
  std::string Text() const { return toPlainText().toStdString(); }
  void SetText(const std::string& text) { setPlainText(QString::fromStdString(text)); }
  bool ReadOnly() const { return isReadOnly(); }
  void SetReadOnly(bool read_only) { setReadOnly(read_only); }

  std::function<void(Memo* sender)> OnChange;
};

class CheckBox : public QCheckBox {
  Q_OBJECT

 public:
  explicit CheckBox(QWidget* parent = nullptr, const std::string& caption = "");
  bool Checked() const { return isChecked(); }
  void SetChecked(bool checked) { setChecked(checked); }

  // Runs for the user's clicks and for SetChecked with a new state.
  std::function<void(CheckBox* sender)> OnClick;
};

class RadioButton : public QRadioButton {
  Q_OBJECT

 public:
  explicit RadioButton(QWidget* parent = nullptr, const std::string& caption = "");
  bool Checked() const { return isChecked(); }
  void SetChecked(bool checked) { setChecked(checked); }

  std::function<void(RadioButton* sender)> OnClick;
};

}  // namespace ui
