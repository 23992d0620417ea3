/*
 * Binds Qt's widgets to the forms' properties and events. Each constructor connects one Qt signal
 * to a handler that passes the matching std::function member to Fire, and the setters translate
 * the forms' values into Qt's. Button also hands its modal result to the form found by FormOf,
 * before its own OnClick runs.
 */
#include "platform/ui/controls.h"

#include <QShortcut>

#include "platform/ui/form.h"
#include "platform/ui/guard.h"

namespace ui {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

Label::Label(QWidget* parent, const std::string& caption) : QLabel(Q(caption), parent) {}

void Label::SetAlignment(ui::Alignment alignment) {
  const Qt::Alignment horizontal = alignment == taCenter         ? Qt::AlignHCenter
                                   : alignment == taRightJustify ? Qt::AlignRight
                                                                 : Qt::AlignLeft;
  // setAlignment replaces both axes, so the vertical flag must be given again with the horizontal
  // one.
  setAlignment(horizontal | Qt::AlignTop);
}

void Label::SetFontColor(ui::Color color) {
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, ToQColor(color));
  setPalette(pal);
}

Button::Button(QWidget* parent, const std::string& caption) : QPushButton(Q(caption), parent) {
  // Qt turns autoDefault on for buttons in a dialog, which would let Enter press a button that is
  // not the Default one.
  setAutoDefault(false);
  QObject::connect(this, &QPushButton::clicked, this, [this] {
    if (modal_result_ != 0) {
      if (Form* form = FormOf(this)) form->SetModalResult(modal_result_);
    }
    Fire(OnClick, this);
  });
}

void Button::SetDefault(bool is_default) {
  setDefault(is_default);
  setAutoDefault(is_default);
}

void Button::SetCancel(bool is_cancel) {
  // The old shortcut goes first: two Esc shortcuts in one window would be ambiguous and neither
  // would activate.
  delete cancel_key_;
  cancel_key_ = nullptr;
  if (!is_cancel) return;
  cancel_key_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  cancel_key_->setContext(Qt::WindowShortcut);
  QObject::connect(cancel_key_, &QShortcut::activated, this, [this] {
    // click() emits clicked, so Esc takes the same path as the mouse, modal result included.
    if (isEnabled() && isVisible()) click();
  });
}

SpeedButton::SpeedButton(QWidget* parent, const std::string& hint) : QToolButton(parent) {
  SetHint(hint);
  setAutoRaise(true);
  QObject::connect(this, &QToolButton::clicked, this, [this] { Fire(OnClick, this); });
}

Edit::Edit(QWidget* parent) : QLineEdit(parent) {
  // textChanged also reports SetText, not just typing.
  QObject::connect(this, &QLineEdit::textChanged, this, [this] { Fire(OnChange, this); });
}

void Edit::SetMaxLength(int length) {
  max_length_ = length;
  // max_length_ keeps the caller's 0 while Qt gets 32767, its own default limit.
  setMaxLength(length > 0 ? length : 32767);
}

void Edit::SetPasswordChar(char c) { setEchoMode(c == '\0' ? QLineEdit::Normal : QLineEdit::Password); }

Memo::Memo(QWidget* parent) : QPlainTextEdit(parent) {
  QObject::connect(this, &QPlainTextEdit::textChanged, this, [this] { Fire(OnChange, this); });
}

CheckBox::CheckBox(QWidget* parent, const std::string& caption) : QCheckBox(Q(caption), parent) {
  QObject::connect(this, &QCheckBox::toggled, this, [this] { Fire(OnClick, this); });
}

RadioButton::RadioButton(QWidget* parent, const std::string& caption) : QRadioButton(Q(caption), parent) {
  // Unlike the check box's toggled, clicked stays silent for SetChecked.
  QObject::connect(this, &QRadioButton::clicked, this, [this] { Fire(OnClick, this); });
}

}  // namespace ui
