// A virtual X display for the scenario tests: an X server of its own
// (Xvfb), programs started on it, their windows found by title, synthetic
// keys (xdotool) and screenshots (ImageMagick's import).
//
// Every wait polls with a limit and answers whether its condition came
// true, so that a test can name the step that did not happen; nothing
// sleeps for a fixed time where the screen can be watched instead. A
// window is "visible" while it is mapped: a hidden form keeps its X window,
// unmapped, and a form shown again shows the same window.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "testing/processes.h"

extern char** environ;

namespace player_test {

using namespace std::chrono_literals;

// A program started in the background, its environment the test's with
// "NAME=value" entries put over it; killed when the test leaves it running.
class Background {
 public:
  Background(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
             int fd_as_3 = -1) {
    std::vector<std::string> env = environment;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('='));
      bool overridden = false;
      for (const std::string& own : environment)
        overridden = overridden || own.substr(0, own.find('=')) == name;
      if (!overridden) env.push_back(entry);
    }
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    args.push_back(nullptr);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (fd_as_3 >= 0) posix_spawn_file_actions_adddup2(&actions, fd_as_3, 3);
    if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Background() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  bool Started() const { return pid_ > 0; }
  // The exit status once it ended within the time, else -1.
  int WaitFor(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (pid_ > 0 && std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(50ms);
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
};

inline bool Eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = 30s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (true) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(200ms);
  }
}

class XDisplay {
 public:
  XDisplay(int width, int height) : width_(width), height_(height) {
    // The server names its display on fd 3 once it accepts clients: no
    // guessed display number, no race with another server.
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return;
    server_ = std::make_unique<Background>(
        std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen",
                                 "0", std::to_string(width) + "x" + std::to_string(height) + "x24"},
        std::vector<std::string>{}, pipe_fds[1]);
    ::close(pipe_fds[1]);
    std::string number;
    char c;
    while (::read(pipe_fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(pipe_fds[0]);
    if (!number.empty()) name_ = ":" + number;
  }

  bool Started() const { return !name_.empty(); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // "DISPLAY=..." and the Qt platform for a program on this display.
  std::vector<std::string> Environment(std::vector<std::string> more = {}) const {
    more.push_back("DISPLAY=" + name_);
    more.push_back("QT_QPA_PLATFORM=xcb");
    return more;
  }

  // The mapped windows of exactly that title.
  std::vector<std::string> Windows(const std::string& title) const {
    return Lines(Tool({"/usr/bin/xdotool", "search", "--onlyvisible", "--name",
                       "^" + RegexQuoted(title) + "$"})
                     .output);
  }
  bool Visible(const std::string& title, const std::string& window) const {
    const std::vector<std::string> shown = Windows(title);
    return std::find(shown.begin(), shown.end(), window) != shown.end();
  }
  // Whether an X window of that title exists, mapped or not.
  bool Exists(const std::string& title) const {
    return !Lines(Tool({"/usr/bin/xdotool", "search", "--name", "^" + RegexQuoted(title) + "$"})
                      .output)
                .empty();
  }
  // The titles of all mapped windows, for failure messages.
  std::string VisibleTitles() const {
    std::string titles;
    for (const std::string& w :
         Lines(Tool({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "."}).output)) {
      const std::string name = Tool({"/usr/bin/xdotool", "getwindowname", w}).output;
      titles += (titles.empty() ? "\"" : ", \"") + name.substr(0, name.find('\n')) + "\"";
    }
    return titles.empty() ? "none" : titles;
  }

  // A mapped window of that title other than the `known` ones; "" when
  // none came within the limit.
  std::string WaitForWindow(const std::string& title, const std::vector<std::string>& known = {},
                            std::chrono::milliseconds limit = 30s) const {
    std::string found;
    Eventually(
        [&] {
          for (const std::string& w : Windows(title)) {
            if (std::find(known.begin(), known.end(), w) == known.end()) {
              found = w;
              return true;
            }
          }
          return false;
        },
        limit);
    return found;
  }
  bool WaitUntilHidden(const std::string& title, const std::string& window,
                       std::chrono::milliseconds limit = 30s) const {
    return Eventually([&] { return !Visible(title, window); }, limit);
  }

  // Gives the window the input focus and sends it the keys (xdotool key
  // names) or types the text; false when xdotool reports a failure.
  bool Keys(const std::string& window, const std::vector<std::string>& keys) const {
    std::vector<std::string> argv{"/usr/bin/xdotool", "key", "--delay", "50"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    return Focus(window) && Tool(argv).exit_code == 0;
  }
  bool Type(const std::string& window, const std::string& text) const {
    return Focus(window) &&
           Tool({"/usr/bin/xdotool", "type", "--delay", "50", text}).exit_code == 0;
  }

  // The whole screen through the file `path`; a null image on failure.
  QImage Screenshot(const std::string& path) const {
    Tool({"/usr/bin/import", "-display", name_, "-window", "root", path});
    return QImage(QString::fromStdString(path));
  }

  struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
  };
  // The window's place on the screen; false when xdotool cannot tell.
  bool Geometry(const std::string& window, Rect& rect) const {
    const test_support::RunResult r =
        Tool({"/usr/bin/xdotool", "getwindowgeometry", "--shell", window});
    if (r.exit_code != 0) return false;
    // Lines "X=12", "Y=34", "WIDTH=56", "HEIGHT=78" among others.
    const std::pair<const char*, int*> fields[] = {
        {"X", &rect.x}, {"Y", &rect.y}, {"WIDTH", &rect.width}, {"HEIGHT", &rect.height}};
    int found = 0;
    for (const std::string& line : Lines(r.output)) {
      const size_t eq = line.find('=');
      for (const auto& [key, value] : fields) {
        if (eq != std::string::npos && line.compare(0, eq, key) == 0) {
          *value = std::atoi(line.c_str() + eq + 1);
          ++found;
        }
      }
    }
    return found == 4;
  }

 private:
  test_support::RunResult Tool(const std::vector<std::string>& argv) const {
    test_support::RunOptions options;
    options.environment = {{"DISPLAY", name_}};
    options.err = test_support::Output::kDiscard;
    return test_support::RunProgram(argv, options);
  }
  bool Focus(const std::string& window) const {
    return !window.empty() &&
           Tool({"/usr/bin/xdotool", "windowfocus", "--sync", window}).exit_code == 0;
  }
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) lines.push_back(line);
    return lines;
  }
  // xdotool matches titles as extended regular expressions.
  static std::string RegexQuoted(const std::string& text) {
    std::string quoted;
    for (char c : text) {
      if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) quoted += '\\';
      quoted += c;
    }
    return quoted;
  }

  int width_, height_;
  std::unique_ptr<Background> server_;
  std::string name_;
};

}  // namespace player_test
