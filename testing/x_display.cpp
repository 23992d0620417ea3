/*
 * Drives a virtual X server by running command line tools against it and reading what they print.
 * The constructor starts Xvfb and learns its display name; queries and actions then build an
 * argument vector and go through Tool, which sets DISPLAY, and are judged by exit status or output
 * lines. The waiting methods repeat such queries through Eventually. Window ids stay the text that
 * xdotool prints and are compared as strings.
 */
#include "testing/x_display.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string_view>
#include <thread>

namespace test_support {
namespace {

// Empty lines are dropped, so a search that prints nothing gives an empty list.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// xdotool matches titles as extended regular expressions: the whole title,
// its special characters quoted.
std::string ExactTitle(const std::string& title) {
  // The anchors keep a search for "Open" from also finding "Open file". The title "Save (1)"
  // becomes "^Save \(1\)$".
  std::string quoted = "^";
  for (char c : title) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) quoted += '\\';
    quoted += c;
  }
  return quoted + "$";
}

}  // namespace

// The condition is tested before the clock, so it runs at least once even with a limit of zero.
// The call can outlast the limit by one sleep and the time the condition itself takes.
bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (true) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(200ms);
  }
}

XDisplay::XDisplay(int width, int height) : width_(width), height_(height) {
  int pipe_fds[2];
  // Without a pipe no server is started and name_ stays empty, which Started() reports as false.
  if (::pipe(pipe_fds) != 0) return;
  // The pipe's write end becomes fd 3 of the server, where -displayfd makes it write the number of
  // the display it picked. The copy held here is closed right afterwards, or the read would not
  // end if the server died.
  server_ = std::make_unique<BackgroundProgram>(
      std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen",
                               "0", std::to_string(width) + "x" + std::to_string(height) + "x24"},
      std::vector<std::pair<std::string, std::string>>{}, pipe_fds[1]);
  ::close(pipe_fds[1]);
  // The read ends with the server: a server that never starts closes the pipe.
  std::string number;
  char c;
  while (::read(pipe_fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(pipe_fds[0]);
  // The digits arrive without their newline, so "99" gives ":99".
  if (!number.empty()) name_ = ":" + number;
}

std::vector<std::pair<std::string, std::string>> XDisplay::Environment(
    std::vector<std::pair<std::string, std::string>> more) const {
  more.emplace_back("DISPLAY", name_);
  more.emplace_back("QT_QPA_PLATFORM", "xcb");
  return more;
}

std::vector<std::string> XDisplay::Windows(const std::string& title) const {
  return Lines(
      Tool({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", ExactTitle(title)}).output);
}

bool XDisplay::Visible(const std::string& title, const std::string& window) const {
  // Searches afresh on each call; the window must be mapped and still carry this title.
  const std::vector<std::string> shown = Windows(title);
  return std::find(shown.begin(), shown.end(), window) != shown.end();
}

bool XDisplay::Exists(const std::string& title) const {
  return !Lines(Tool({"/usr/bin/xdotool", "search", "--name", ExactTitle(title)}).output).empty();
}

std::string XDisplay::VisibleTitles() const {
  std::string titles;
  // The pattern "." needs at least one character, so windows with an empty title are not listed.
  for (const std::string& w :
       Lines(Tool({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "."}).output)) {
    const std::string name = Tool({"/usr/bin/xdotool", "getwindowname", w}).output;
    // Cuts the name at its line end and adds the separator before every title but the first, as in
    // "A", "B".
    titles += (titles.empty() ? "\"" : ", \"") + name.substr(0, name.find('\n')) + "\"";
  }
  return titles.empty() ? "none" : titles;
}

std::string XDisplay::WaitForWindow(const std::string& title, const std::vector<std::string>& known,
                                    std::chrono::milliseconds limit) const {
  std::string found;
  Eventually(
      [&] {
        for (const std::string& w : Windows(title)) {
          // Passing the ids seen before an action lets a test find a second window with the same
          // title.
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

bool XDisplay::WaitUntilHidden(const std::string& title, const std::string& window,
                               std::chrono::milliseconds limit) const {
  // Only absence from the search counts, so a window that was destroyed or renamed is taken as
  // hidden too.
  return Eventually([&] { return !Visible(title, window); }, limit);
}

bool XDisplay::WaitUntilFocused(const std::string& window, std::chrono::milliseconds limit) const {
  return Eventually(
      [&] {
        // -f: the focused window itself, not the client window above it.
        const std::vector<std::string> focused =
            Lines(Tool({"/usr/bin/xdotool", "getwindowfocus", "-f"}).output);
        if (!focused.empty() && focused[0] == window) return true;
        // Asks again on each round and ignores the answer; the next round's query decides whether
        // the focus arrived.
        Focus(window);
        return false;
      },
      limit);
}

bool XDisplay::Keys(const std::string& window, const std::vector<std::string>& keys) const {
  std::vector<std::string> argv{"/usr/bin/xdotool", "key", "--delay", "50"};
  argv.insert(argv.end(), keys.begin(), keys.end());
  // The key command names no window and so types into whatever has the focus. Focus must succeed
  // first, or the keys could land elsewhere.
  return Focus(window) && Tool(argv).exit_code == 0;
}

bool XDisplay::Type(const std::string& window, const std::string& text) const {
  return Focus(window) && Tool({"/usr/bin/xdotool", "type", "--delay", "50", text}).exit_code == 0;
}

bool XDisplay::Screenshot(const std::string& path) const {
  return Tool({"/usr/bin/import", "-display", name_, "-window", "root", path}).exit_code == 0;
}

bool XDisplay::Geometry(const std::string& window, Rect& rect) const {
  const RunResult r = Tool({"/usr/bin/xdotool", "getwindowgeometry", "--shell", window});
  if (r.exit_code != 0) return false;
  // Lines "X=12", "Y=34", "WIDTH=56", "HEIGHT=78" among others.
  const std::pair<const char*, int*> fields[] = {
      {"X", &rect.x}, {"Y", &rect.y}, {"WIDTH", &rect.width}, {"HEIGHT", &rect.height}};
  int found = 0;
  for (const std::string& line : Lines(r.output)) {
    const size_t eq = line.find('=');
    for (const auto& [key, value] : fields) {
      // Compares the whole name before "=", so "WIDTH=56" fills only the width, with 56, and lines
      // with other names are passed over.
      if (eq != std::string::npos && line.compare(0, eq, key) == 0) {
        *value = std::atoi(line.c_str() + eq + 1);
        ++found;
      }
    }
  }
  // All four values are required; on false, `rect` may already be partly filled.
  return found == 4;
}

RunResult XDisplay::Tool(const std::vector<std::string>& argv) const {
  RunOptions options;
  options.environment = {{"DISPLAY", name_}};
  // The tools' error messages are dropped, so callers learn of a failure only from the exit status
  // or from missing output.
  options.err = Output::kDiscard;
  return RunProgram(argv, options);
}

bool XDisplay::Focus(const std::string& window) const {
  // An empty id, such as WaitForWindow gives on a timeout, fails here without starting xdotool.
  // With --sync the command returns only after the focus has changed.
  return !window.empty() &&
         Tool({"/usr/bin/xdotool", "windowfocus", "--sync", window}).exit_code == 0;
}

}  // namespace test_support
