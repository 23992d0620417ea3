// The application: title, help file, the forms created at start-up, the
// message loop and the program-wide idle handler.
//
// One Application exists per program and owns the Qt application object. It
// dispatches every event inside the guard (guard.h), keeps the asynchronous
// key state, feeds the drag controller, and gives a form with KeyPreview its
// keys before the focused control sees them.
//
// Life: forms are created hidden in the order CreateForm is called, the first
// one being the main form; Run shows the main form and loops until the main
// form closes or Terminate is called. A Terminate during start-up (inside a
// form's creation) makes Run return at once. When Run ends, the forms are
// destroyed, each after its OnDestroy, the last created first.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QApplication;
class QEvent;

namespace ui {

class Form;

class Application {
 public:
  Application(int& argc, char** argv);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  static Application& Instance();  // raises when none exists
  static bool Exists();

  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title) { title_ = title; }
  const std::string& HelpFile() const { return help_file_; }
  void SetHelpFile(const std::string& path) { help_file_ = path; }

  // Creates a form hidden, runs its OnCreate and keeps it until Run ends.
  template <class F, class... Args>
  F* CreateForm(Args&&... args) {
    auto* form = new F(std::forward<Args>(args)...);
    Adopt(form);
    return form;
  }
  Form* MainForm() const { return main_form_; }
  // The form that has the focus: the innermost modal form while one runs.
  Form* ActiveForm() const;

  void Run();
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Runs every pending event, input included, and returns.
  void ProcessMessages();
  // Waits for events when none is pending, then runs what is pending.
  void HandleMessage();
  // Runs whenever the event queue has become empty; done = false asks for
  // another call without waiting for a new event.
  std::function<void(bool& done)> OnIdle;

  int ScreenWidth() const;
  int ScreenHeight() const;

  // Destroys the forms created with CreateForm, each after its OnDestroy.
  void DestroyForms();

  // The key event a form is previewing, so that the form's own handler does
  // not see it a second time when Qt hands it on to the form.
  static const QEvent* PreviewedEvent();

  // Bookkeeping of the forms; called by Form.
  void FormShown(Form* form);
  void FormHidden(Form* form);
  void FormDestroyed(Form* form);

 private:
  void Adopt(Form* form);
  void RunIdle();

  std::unique_ptr<QApplication> qt_;
  std::string title_;
  std::string help_file_;
  std::vector<Form*> owned_forms_;
  std::vector<Form*> shown_forms_;  // in the order they were shown
  Form* main_form_ = nullptr;
  bool terminated_ = false;
  bool in_idle_ = false;
};

inline Application& App() { return Application::Instance(); }
// The title of the application, empty when none exists.
std::string ApplicationTitle();

}  // namespace ui
