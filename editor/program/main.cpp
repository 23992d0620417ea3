// The program block of the editor: the start-up steps of the named
// sections, the application, the main window, the message loop, and the
// restart that a replaced executable asks for.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/instance_lock.h"
#include "editor/main_window.h"
#include "editor/shared/app_paths.h"
#include "editor/shared/exe_mod.h"
#include "engine/qt/table_password_form.h"
#include "imaging/qt/imaging_desktop.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"

int main(int argc, char** argv) {
  if (!editor::DisplayNamed()) {
    std::fprintf(stderr, "tarvel: no display to open its window on (DISPLAY is not set).\n");
    return 1;
  }
  if (editor::RunStartupSteps(argc, argv, editor::StartupOptions{}) ==
      editor::StartupResult::EndNow) {
    return 0;
  }
  std::vector<std::string> arguments(argv + 1, argv + argc);
  {
    ui::Application app(argc, argv);
    app.SetHelpFile(editor::AppPath() + "tarvel.hlp");
    app.SetTitle("Tarvel Photo Album");
    imaging::InstallImagingDesktop();
    engine::InstallTablePasswordDialog();
    // Held until the message loop has ended and the window has written the
    // program database for the last time.
    const editor::TInstanceLock lock(editor::DataDir());
    if (!lock.Acquired()) {
      ui::ShowMessage(editor::TInstanceLock::kMessage);
      return 1;
    }
    editor::OnEndProgram = [&app] { app.Terminate(); };
    app.CreateForm<editor::TMain_F>(
        editor::TEditorPaths{editor::DataDir(), editor::SettingsFile()}, arguments);
    app.Run();
    editor::OnEndProgram = nullptr;
  }
  if (!editor::ExecPendingRestart() && editor::RestartPending()) return 1;
  return 0;
}
