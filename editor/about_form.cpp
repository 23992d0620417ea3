/*
 * Builds the about dialog in code, at fixed pixel positions, and handles its clicks. Each link
 * label carries its target in its hint, and both share one handler, which reads the target from
 * the label it is given. The target then has to pass base::IsOpenableUrl before it reaches
 * OpenTarget, which starts out as base::OpenUrl and can be replaced by the form's user.
 */
#include "editor/about_form.h"

#include <QPainter>

#include "platform/base/process.h"
#include "platform/ui/font.h"
#include "platform/ui/input_events.h"

namespace editor {

namespace {

// The program's picture: an album page with a picture on it.
QPixmap ProgramPicture() {
  QPixmap pixmap(48, 48);
  pixmap.fill(QColor(0x40, 0x80, 0xD0));
  QPainter p(&pixmap);
  // The white page is 32 x 26 and the green picture 26 x 20, set 3 pixels in, which leaves an even
  // border on all four sides.
  p.fillRect(8, 8, 32, 26, Qt::white);
  p.fillRect(11, 11, 26, 20, QColor(0x30, 0xA0, 0x50));
  p.setBrush(QColor(0xF0, 0xD0, 0x40));
  p.setPen(Qt::NoPen);
  p.drawEllipse(26, 13, 8, 8);
  return pixmap;
}

}  // namespace

TAbout_F::TAbout_F(QWidget* owner) : ui::Form(owner), OpenTarget(base::OpenUrl) {
  setObjectName("About_F");
  SetCaption("About");
  SetBorderStyle(ui::bsDialog);
  SetFont(ui::MakeFont("Arial", -12));
  SetClientWidth(320);
  SetClientHeight(230);
  ProgramIcon = new ui::Image(this);
  ProgramIcon->setGeometry(16, 16, 48, 48);
  ProgramIcon->SetPicture(ProgramPicture());
  // Labels start at 80, 16 pixels right of the icon's edge at 64, and end at 304, leaving the same
  // margin in the 320-pixel client width.
  auto label = [this](const std::string& caption, int top, int height = 16) {
    auto* l = new ui::Label(this, caption);
    l->setGeometry(80, top, 224, height);
    return l;
  };
  ProductName = label("Tarvel Photo Album", 16, 20);
  ProductName->setFont(ui::MakeFont("Arial", -16, ui::fsBold));
  Version = label("Version 1.0 for Linux", 40);
  Copyright = label("Copyright (C) 2026 the Tarvel Photo Album developers.", 60, 32);
  Copyright->setWordWrap(true);
  Address = label("The makers' postal address is given on the web site.", 96, 32);
  Address->setWordWrap(true);
  WebLink = label("tarvel.example.org", 136);
  WebLink->SetHint(kWebSite);
  MailLink = label("support@tarvel.example.org", 156);
  MailLink->SetHint(kSupportMail);
  for (ui::Label* link : {WebLink, MailLink}) {
    QFont f = link->font();
    f.setUnderline(true);
    link->setFont(f);
    link->SetFontColor(ui::clBlue);
    link->setCursor(Qt::PointingHandCursor);
    // link is captured by value because the loop variable is gone by the time of a click.
    ui::Events(link).OnClick = [this, link](QWidget*) { UrlMailClick(link); };
  }
  OKButton = new ui::Button(this, "OK");
  OKButton->setGeometry(122, 192, 75, 25);
  OKButton->SetDefault(true);
  OKButton->SetCancel(true);
  OKButton->OnClick = [this](ui::Button*) { OKButtonClick(); };
}

void TAbout_F::OKButtonClick() { Close(); }

void TAbout_F::UrlMailClick(ui::Label* sender) {
  // A hint is opened only as a web or mail address, never as a program or
  // a file to run.
  const std::string target = sender->Hint();
  // An empty OpenTarget is tested for because calling an empty std::function throws. The result is
  // not used, so a target that fails to open gives no message here.
  if (base::IsOpenableUrl(target) && OpenTarget) OpenTarget(target);
}

}  // namespace editor
