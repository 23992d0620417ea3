// The about box: the product's picture, name, version, rights notice and
// the maker's address, and two links (web site and support mail) whose
// targets are their labels' hints. A click on a link opens its target with
// the desktop's handler; only http, https and mailto targets are opened.
#pragma once

#include <functional>
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/panels.h"

namespace editor {

class TAbout_F : public ui::Form {
 public:
  explicit TAbout_F(QWidget* owner = nullptr);

  static constexpr const char* kWebSite = "https://tarvel.example.org/";
  static constexpr const char* kSupportMail = "mailto:support@tarvel.example.org";

  ui::Image* ProgramIcon;
  ui::Label* ProductName;
  ui::Label* Version;
  ui::Label* Copyright;
  ui::Label* Address;
  ui::Label* WebLink;
  ui::Label* MailLink;
  ui::Button* OKButton;

  void OKButtonClick();
  // Any label may send it: its hint is opened.
  void UrlMailClick(ui::Label* sender);

  // Opens a target; the desktop's handler unless replaced.
  std::function<bool(const std::string& target)> OpenTarget;
};

}  // namespace editor
