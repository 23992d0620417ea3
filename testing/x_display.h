// A virtual X display for the tests that run the real programs: an X server
// of its own (Xvfb), programs started on it, their windows found by exact
// title, synthetic keys and typing (xdotool), screenshots (ImageMagick's
// import) and window places.
//
// Every wait polls with a limit (30 s unless a step says otherwise) and
// answers whether its condition came true, so that a test can name the step
// that did not happen; nothing sleeps for a fixed time where the screen can
// be watched instead. A window is "visible" while it is mapped: a hidden
// form keeps its X window, unmapped, and a form shown again shows the same
// window. There is no window manager: the input focus is the X server's
// own, set and read with xdotool.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "testing/processes.h"

namespace test_support {

using namespace std::chrono_literals;

// Polls `condition` until it answers true (true) or the limit passes (false).
bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 30s);

class XDisplay {
 public:
  // The server names its display on fd 3 once it accepts clients: no
  // guessed display number, no race with another server.
  XDisplay(int width, int height);

  bool Started() const { return !name_.empty(); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // DISPLAY and the Qt platform for a program on this display, with `more`.
  std::vector<std::pair<std::string, std::string>> Environment(
      std::vector<std::pair<std::string, std::string>> more = {}) const;

  // The mapped windows of exactly that title.
  std::vector<std::string> Windows(const std::string& title) const;
  bool Visible(const std::string& title, const std::string& window) const;
  // Whether an X window of that title exists, mapped or not.
  bool Exists(const std::string& title) const;
  // The titles of all mapped windows, quoted, for failure messages.
  std::string VisibleTitles() const;

  // A mapped window of that title other than the `known` ones; "" when
  // none came within the limit.
  std::string WaitForWindow(const std::string& title, const std::vector<std::string>& known = {},
                            std::chrono::milliseconds limit = 30s) const;
  bool WaitUntilHidden(const std::string& title, const std::string& window,
                       std::chrono::milliseconds limit = 30s) const;
  // Gives the window the input focus until the server reports it focused;
  // false when it is not within the limit.
  bool WaitUntilFocused(const std::string& window, std::chrono::milliseconds limit = 30s) const;

  // Gives the window the input focus and sends it the keys (xdotool key
  // names) or types the text; false when xdotool reports a failure.
  bool Keys(const std::string& window, const std::vector<std::string>& keys) const;
  bool Type(const std::string& window, const std::string& text) const;

  // The whole screen into the image file `path` (its type by its ending);
  // false when it could not be taken.
  bool Screenshot(const std::string& path) const;

  struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
  };
  // The window's place on the screen; false when xdotool cannot tell.
  bool Geometry(const std::string& window, Rect& rect) const;

 private:
  RunResult Tool(const std::vector<std::string>& argv) const;
  bool Focus(const std::string& window) const;

  int width_, height_;
  std::unique_ptr<BackgroundProgram> server_;
  std::string name_;
};

}  // namespace test_support
