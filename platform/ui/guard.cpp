/*
 * Holds the exception sink, the handler depth and the queue of deferred actions behind the guard.
 * Each HandlerScope raises the depth by one; its end lowers it and runs the queued actions that
 * have become due.
 */
#include "platform/ui/guard.h"

#include <utility>
#include <vector>

#include <QApplication>
#include <QMessageBox>

#include "platform/base/installed_hook.h"
#include "platform/ui/application.h"

namespace ui {
namespace {

base::TInstalledHook<ExceptionSink>& InstalledSink() {
  static base::TInstalledHook<ExceptionSink> sink;
  return sink;
}

int depth = 0;

struct Deferred {
  int depth;
  std::function<void()> action;
};
std::vector<Deferred>& DeferredActions() {
  static std::vector<Deferred> actions;
  return actions;
}

// Runs, in request order, every deferred action whose handler has returned.
void RunDueActions() {
  auto& actions = DeferredActions();
  for (size_t i = 0; i < actions.size();) {
    // An action queued at depth 2 becomes due once the depth is back to 1. It is moved out and
    // erased before it runs, because it may itself change the vector.
    if (actions[i].depth > depth) {
      auto action = std::move(actions[i].action);
      actions.erase(actions.begin() + static_cast<std::ptrdiff_t>(i));
      Guard(action);
      i = 0;  // the action may have queued or run others
    } else {
      ++i;
    }
  }
}

}  // namespace

void SetExceptionSink(ExceptionSink sink) { InstalledSink().Set(std::move(sink)); }

void ShowException(const std::string& message) {
  if (const ExceptionSink sink = InstalledSink().Get()) {
    sink(message);
    return;
  }
  // Without a QApplication no message box can be made, so the message is dropped.
  if (!qApp) return;
  QMessageBox box(QMessageBox::Critical, QString::fromStdString(ApplicationTitle()),
                  QString::fromStdString(message), QMessageBox::Ok);
  box.exec();
}

int HandlerDepth() { return depth; }

void DeferUntilHandlerReturns(std::function<void()> action) {
  if (depth == 0) {
    Guard(action);
    return;
  }
  DeferredActions().push_back({depth, std::move(action)});
}

HandlerScope::HandlerScope() { ++depth; }

HandlerScope::~HandlerScope() {
  --depth;
  if (!DeferredActions().empty()) RunDueActions();
}

}  // namespace ui
