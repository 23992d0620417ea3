/*
 * Runs the program's message loop and puts a filter in front of Qt's event delivery. Input for a
 * widget first updates the key state, then may be taken by a drag, by the form's wheel handlers or
 * by a form that previews keys; what is left goes through Dispatch, which turns exceptions into
 * messages. Run repeats HandleMessage until terminated_ is set, and idle calls come from the
 * dispatcher's signal that it is about to block. The lists of owned and shown forms are kept
 * apart, since one decides destruction and the other the active form.
 */
#include "platform/ui/application.h"

#include <algorithm>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>

#include "platform/base/exception.h"
#include "platform/ui/drag_controller.h"
#include "platform/ui/font.h"
#include "platform/ui/form.h"
#include "platform/ui/guard.h"
#include "platform/ui/input_events.h"
#include "platform/ui/keys.h"

namespace ui {
namespace {

Application* instance = nullptr;
// Compared by address, so it is meaningful only while PreviewThenDispatch is handling that event.
const QEvent* previewed_event = nullptr;

bool IsInputEvent(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress: case QEvent::KeyRelease:
    case QEvent::MouseButtonPress: case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: case QEvent::MouseMove: case QEvent::Wheel:
      return true;
    default:
      return false;
  }
}

// Routes the events the layer needs to see before a widget does.
class QtApplication : public QApplication {
 public:
  QtApplication(int& argc, char** argv) : QApplication(argc, argv) {}

  bool notify(QObject* receiver, QEvent* event) override {
    // Qt hands input to the window object first and then to the widget. Only the widget delivery
    // is examined; otherwise a single press would be processed twice.
    QWidget* widget = receiver->isWidgetType() ? static_cast<QWidget*>(receiver) : nullptr;
    if (widget && IsInputEvent(event->type())) {
      // Comes before the interception so that the key state is updated even for events no widget
      // will see.
      TrackInputState(*static_cast<QInputEvent*>(event));
      if (Intercepted(widget, event)) return true;
      if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
        return PreviewThenDispatch(widget, *static_cast<QKeyEvent*>(event));
    }
    return Dispatch(receiver, event);
  }

 private:
  static bool Intercepted(QWidget* widget, QEvent* event) {
    switch (event->type()) {
      case QEvent::MouseMove:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
        return DragEvent(*static_cast<QMouseEvent*>(event));
      case QEvent::Wheel:
        return FormWheel(widget, *static_cast<QWheelEvent*>(event));
      default:
        return false;
    }
  }

  // Moves are reported to the controller but still reach the widget. The left-button release ends
  // the drag and is swallowed, so the widget does not take it for the end of a click. The mouse
  // position is noted even when nothing is being dragged.
  static bool DragEvent(const QMouseEvent& event) {
    DragController& drag = DragController::Instance();
    const QPoint global = event.globalPosition().toPoint();
    drag.NoteMouse(global);
    if (!drag.Source()) return false;
    if (event.type() == QEvent::MouseMove) {
      drag.MouseMoved(global);
      return false;
    }
    if (event.type() == QEvent::MouseButtonRelease && event.button() == Qt::LeftButton) {
      drag.MouseReleased(global);
      return true;
    }
    return false;
  }

  bool Dispatch(QObject* receiver, QEvent* event) {
    // Qt does not support exceptions passing through its event loop, so they stop here and the
    // event counts as handled.
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
      ShowException(e.what());
    } catch (...) {
      ShowException("Unknown exception");
    }
    return true;
  }

  // A form with KeyPreview sees the keys of its controls first. The event
  // stays marked while Qt hands it on, so the form's own handler skips it.
  bool PreviewThenDispatch(QWidget* widget, QKeyEvent& event) {
    Form* form = FormOf(widget);
    InputHandlers* handlers = form && form != widget && form->KeyPreview() ? FindEvents(form) : nullptr;
    if (!handlers) return Dispatch(widget, &event);
    // A key handler may run a nested loop in which another key is previewed; saving the outer
    // event lets its mark return when the inner one is done.
    const QEvent* outer = previewed_event;
    previewed_event = &event;
    // When the form's handlers consume the key, the control never receives it.
    const bool result = RunKeyHandlers(form, *handlers, event) || Dispatch(widget, &event);
    previewed_event = outer;
    return result;
  }

  // The wheel handlers of a form run before its controls scroll.
  static bool FormWheel(QWidget* widget, const QWheelEvent& event) {
    Form* form = FormOf(widget);
    // Wheel events aimed at the form itself are left to normal delivery.
    if (!form || form == widget) return false;
    InputHandlers* handlers = FindEvents(form);
    return handlers && RunWheelHandlers(form, *handlers, event);
  }
};

}  // namespace

Application::Application(int& argc, char** argv) {
  if (instance) throw base::Exception("An application exists already");
  // The Qt object comes first because the event dispatcher used below exists only once it has been
  // constructed.
  qt_ = std::make_unique<QtApplication>(argc, argv);
  instance = this;
  InstallFontSubstitutions();
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                   qt_.get(), [this] { RunIdle(); });
}

Application::~Application() {
  // Forms are widgets and must go while the Qt application is alive; qt_ is a member and is
  // destroyed only after this body. They can also still call Instance() here.
  DestroyForms();
  instance = nullptr;
}

Application& Application::Instance() {
  if (!instance) throw base::Exception("No application exists");
  return *instance;
}

bool Application::Exists() { return instance != nullptr; }

const QEvent* Application::PreviewedEvent() { return previewed_event; }

std::string ApplicationTitle() { return instance ? instance->Title() : std::string(); }

void Application::Adopt(Form* form) {
  owned_forms_.push_back(form);
  // Set before Created runs, so code called from there already finds its main form.
  if (!main_form_) main_form_ = form;
  form->Created();
}

// Falls back on the order of showing when Qt's active window is not a Form: the latest modal form
// wins, even over a form shown after it, then the latest shown. Returns null when no form is
// shown.
Form* Application::ActiveForm() const {
  if (auto* form = qobject_cast<Form*>(QApplication::activeWindow())) return form;
  for (auto it = shown_forms_.rbegin(); it != shown_forms_.rend(); ++it) {
    if ((*it)->IsModal()) return *it;
  }
  return shown_forms_.empty() ? nullptr : shown_forms_.back();
}

void Application::FormShown(Form* form) {
  // Removing it first moves a form that is shown again to the end and keeps it from being listed
  // twice.
  FormHidden(form);
  shown_forms_.push_back(form);
}

void Application::FormHidden(Form* form) { std::erase(shown_forms_, form); }

void Application::FormDestroyed(Form* form) {
  FormHidden(form);
  std::erase(owned_forms_, form);
  if (main_form_ == form) main_form_ = nullptr;
}

void Application::Run() {
  if (main_form_ && !terminated_) {
    main_form_->Show();
    while (!terminated_) HandleMessage();
  }
  DestroyForms();
  terminated_ = false;  // the loop has ended; nothing of it stays pending
}

void Application::Terminate() {
  terminated_ = true;
  // HandleMessage may be asleep waiting for events; without the wake-up the loop would not notice
  // the flag until the next one arrived.
  if (auto* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->wakeUp();
}

// Objects released with deleteLater go once no handler runs that may still
// use them; no QEventLoop::exec runs here to do it.
static void DeleteReleased() {
  if (HandlerDepth() == 0) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void Application::ProcessMessages() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  DeleteReleased();
}

void Application::HandleMessage() {
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  DeleteReleased();
}

void Application::RunIdle() {
  // An idle handler that processes messages can bring the dispatcher to the blocking point again;
  // the flag stops the handler from being entered recursively.
  if (!OnIdle || in_idle_) return;
  in_idle_ = true;
  bool done = true;
  Fire(OnIdle, done);
  in_idle_ = false;
  // The empty zero-delay timer gives the dispatcher something to wake for, after which it is about
  // to block again and the idle handler gets its next call.
  if (!done) QTimer::singleShot(0, qt_.get(), [] {});
}

int Application::ScreenWidth() const {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().width() : 0;
}

int Application::ScreenHeight() const {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().height() : 0;
}

void Application::DestroyForms() {
  // Destroying a form can change this list through FormDestroyed, so each turn takes the last
  // entry afresh instead of holding an iterator.
  while (!owned_forms_.empty()) {
    Form* form = owned_forms_.back();
    owned_forms_.pop_back();
    form->Destroy();
    delete form;
  }
}

}  // namespace ui
