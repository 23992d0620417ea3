// The program block of the player: the start-up steps of the named sections
// (a read-only show hands over to its per-user copy), the application, the
// three forms, the message loop, and the restart that saved options ask for.
#include <cstdio>
#include <cstdlib>

#include "editor/picture_formats.h"
#include "editor/shared/app_paths.h"
#include "editor/shared/exe_mod.h"
#include "editor/shared/password_form.h"
#include "engine/qt/table_password_form.h"
#include "imaging/qt/imaging_desktop.h"
#include "platform/ui/application.h"
#include "player/options_form.h"
#include "player/slide_show.h"

int main(int argc, char** argv) {
  if (!editor::DisplayNamed()) {
    std::fprintf(stderr, "Lantero: no display to open its window on (DISPLAY is not set).\n");
    return 1;
  }
  editor::StartupOptions startup;
  startup.hand_over_when_read_only = true;
  if (editor::RunStartupSteps(argc, argv, startup) == editor::StartupResult::EndNow) return 0;
  {
    ui::Application app(argc, argv);
    app.SetTitle("Tarvel Slide Show");
    imaging::InstallImagingDesktop();
    engine::InstallTablePasswordDialog();
    editor::RegisterPictureFormats();
    editor::OnEndProgram = [&app] { app.Terminate(); };
    auto* show = app.CreateForm<player::TSlideShow_F>();
    auto* password = app.CreateForm<editor::TPassword_F>();
    password->SetCaption("Password Protection");
    password->SetPosition(ui::poDesktopCenter);
    auto* options = app.CreateForm<player::TSlideShowOptions_F>(show->Options);
    show->AskPassword = [password](std::string& text) {
      password->ShowModal();
      text = password->Password_T->Text();
      password->Password_T->SetText("");
      return password->Tag() == 1;
    };
    show->ShowOptions = [options] { options->ShowModal(); };
    app.Run();
    editor::OnEndProgram = nullptr;
  }
  if (!editor::ExecPendingRestart() && editor::RestartPending()) return 1;
  return 0;
}
