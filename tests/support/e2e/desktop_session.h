#pragma once

// The real program on a display of its own: a private Xvfb with its own D-Bus session and accessibility bus, the
// service double as a separate process, and the program started against it. The test sees the program only as a
// user and an assistive tool would: the screen's pixels, the accessibility tree, and input through the X server's
// test extension. Nothing calls into the program.

#include <gio/gio.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/util/gptr.h"

namespace zelvo::e2e {

// How long one step may wait: bounds, never goals (a loaded machine may take this long). The README states them.
// For what should appear on screen; for what crosses the network or a pipe (to the phone, the double's record of
// it, a process's answer or its end); and for a started process to come up (the display, the buses, the double, the
// program and a second launch of it, a viewer process's first line or its account loaded).
inline constexpr std::chrono::seconds kAppear{30};
inline constexpr std::chrono::seconds kNetwork{20};
inline constexpr std::chrono::seconds kStart{60};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int centerX() const { return x + width / 2; }
  int centerY() const { return y + height / 2; }
};

// The screen's pixels, RGB, 3 bytes each.
struct Screen {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
  const unsigned char* at(int x, int y) const { return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3; }
};

// A child process, ended when dropped.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
        const std::vector<std::string>& unset, GSubprocessFlags flags);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return process_ != nullptr; }
  bool running();
  // The first line the child writes to its standard output (for children started with a pipe), within `limit`.
  std::optional<std::string> firstLine(std::chrono::milliseconds limit);
  // The next whole line already written, without waiting.
  std::optional<std::string> lineIfAny();
  void signal(int number);
  // For children started with an input pipe: writes `line` and a line end; closes that pipe.
  bool writeLine(std::string_view line);
  void closeInput();
  // The exit status once the child ended within `limit`; none when it did not, or ended by a signal.
  std::optional<int> exitStatus(std::chrono::milliseconds limit);
  // Sends SIGTERM and waits (bounded); forced after that.
  void stop();

 private:
  // Reads what the pipe holds within `wait`; false at its end.
  bool readSome(int waitMs);
  std::optional<std::string> takeLine();
  GPtr<GSubprocess> process_;
  std::string pending_;
};

// One accessible found in the program's tree.
struct Found {
  std::string role;
  std::string name;
  Rect box;
};

class DesktopSession {
 public:
  struct Options {
    int screenWidth = 1600;
    int screenHeight = 1000;
  };
  // Starts the display, the buses and the double; `caseName` names the screenshots.
  explicit DesktopSession(std::string caseName, Options options);
  explicit DesktopSession(std::string caseName) : DesktopSession(std::move(caseName), Options{}) {}
  ~DesktopSession();

  // Whether everything started; `problem()` says what did not.
  bool ready() const { return problem_.empty(); }
  const std::string& problem() const { return problem_; }

  // Starts the program against the double, with its data in a folder of its own.
  bool startApp(const std::vector<std::string>& arguments = {});
  // Starts the program with `arguments` as a child of the test, its standard input and output piped.
  std::unique_ptr<Child> startPiped(const std::vector<std::string>& arguments);
  // Starts the program with its standard output and error on one pipe, so its debug lines are read as they come.
  std::unique_ptr<Child> startReading(const std::vector<std::string>& arguments = {});
  // Starts another program on this display and buses, with the program's folders.
  std::unique_ptr<Child> startOther(const std::vector<std::string>& argv);
  // Empties the program's data, cache and settings folders, as for a user who never ran it; the caches of the
  // libraries it uses stay.
  void clearAppFolders();
  // The double's API origin.
  std::string apiOrigin() const;
  bool appRunning();
  void stopApp();
  // Starts the program a second time, as a user opening a link would, and waits (bounded) for that launch to hand
  // over to the running one and end; false when it did not end in time.
  bool launchAgain(const std::vector<std::string>& arguments, std::chrono::milliseconds limit);
  // The program's data folder (XDG_DATA_HOME); what it keeps lies in its "CloudPhone" folder.
  const std::filesystem::path& dataFolder() const { return data_; }
  // Keeps `value` under `key` as the program keeps a setting, before it starts.
  void keepSetting(const std::string& key, const std::string& value);
  // Signs the double's demo account in from outside and keeps its tokens where the program finds a stored session;
  // gives the access token (empty when the double refused).
  std::string keepDemoSession();

  // Input through the X server.
  void moveTo(int x, int y);
  void click(int x, int y, int button = 1);
  void press(int button);
  void release(int button);
  void scroll(int x, int y, int notches);  // positive: down
  void typeText(std::string_view text);
  // A key by its X name ("Return", "Tab", "Escape", "Left"), with modifiers by name ("Control_L", "Alt_L", …).
  void key(std::string_view name, const std::vector<std::string>& modifiers = {});

  // Moves and sizes the program's window as a window manager would (the display runs none).
  bool placeAppWindow(int x, int y, int width, int height);

  Screen capture();
  // The part of the screen inside `area` (clipped to the screen); quicker than the whole screen.
  Screen capture(const Rect& area);
  // `count` rows one pixel high, in the middle of as many equal bands of `area` (clipped to the screen), one under
  // the other: a quick look at a whole window, where a full capture holds the display server for tens of ms. Read
  // from the screen's memory as the server draws it, else asked of the server.
  Screen captureRows(const Rect& area, int count);
  // The box of the showing top-level window titled `title`, when there is one.
  std::optional<Rect> windowBox(std::string_view title);
  // Saves the screen as <case>-<nn>-<step>.png in the screenshot folder and gives the path.
  std::string saveScreenshot(const Screen& screen, std::string_view step);

  // Accessibles of the program that are showing, whose name equals `name` (any role when `role` is empty).
  std::vector<Found> findAll(std::string_view role, std::string_view name);
  std::optional<Found> find(std::string_view role, std::string_view name);
  // Accessibles whose name contains `part` (any role when `role` is empty).
  std::vector<Found> findContaining(std::string_view role, std::string_view part);
  // The same, only those laid over an accessible of role `canvas` (the items a list draws on its canvas, apart
  // from other views that carry the same names).
  std::vector<Found> findContainingOver(std::string_view canvas, std::string_view role, std::string_view part);
  // Polls (bounded) until `find` finds one.
  std::optional<Found> waitFor(std::string_view role, std::string_view name, std::chrono::milliseconds limit);
  // Every showing accessible of the program, as "role 'name' x,y wxh" lines: for failure messages.
  std::string describeTree();

  // The double's phones: what reached them on "input", and a cut of every stream connection.
  std::vector<nlohmann::json> inputMessages() const;
  // Each step of an open the double's gateway and phones saw ({"device", "step", "at_us"}), in order.
  std::vector<nlohmann::json> openSteps() const;
  void dropStreams();

  // Polls `done` every 50 ms until it holds or `limit` passes (a bound, never a goal).
  static bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

 private:
  std::vector<Found> collect(std::string_view role, const std::function<bool(const std::string&)>& nameMatches,
                             std::string_view canvas = {});
  bool startDisplay();
  void mapScreenFile();
  bool startBuses();
  bool startDouble();
  void* display_ = nullptr;  // Display*
  // The display's screen memory, mapped from the file the server keeps it in: an XWD picture, 32-bit pixels.
  struct ScreenFile {
    unsigned char* bytes = nullptr;
    std::size_t length = 0;
    std::size_t pixels = 0;    // where the pixels start
    std::size_t rowBytes = 0;  // bytes from one row to the next
  };
  ScreenFile screenFile_;

  std::string case_;
  Options options_;
  std::string problem_;
  std::filesystem::path folder_;
  std::filesystem::path data_;
  std::filesystem::path inputLog_;
  std::filesystem::path openLog_;
  std::string displayName_;
  std::string busAddress_;
  std::map<std::string, std::string> doubleEnv_;
  std::unique_ptr<Child> xvfb_;
  std::unique_ptr<Child> bus_;
  std::unique_ptr<Child> cloud_;
  std::unique_ptr<Child> app_;
  std::map<std::string, std::string> appEnv() const;
  static std::vector<std::string> programArgv(const std::vector<std::string>& arguments);
  // Starts `argv` on this display and buses with the program's folders; `unset` names more variables to leave out.
  std::unique_ptr<Child> startOn(const std::vector<std::string>& argv, GSubprocessFlags flags,
                                 std::vector<std::string> unset = {}) const;
  // Calls `visit` with each showing top-level window titled `title` until it answers true.
  bool forWindowTitled(std::string_view title, const std::function<bool(unsigned long window)>& visit);
  int shots_ = 0;
};

// One request to the double on a connection of its own, as a client that is not the program would make it.
struct HttpAnswer {
  int status = 0;
  std::string body;
};
HttpAnswer httpRequest(const std::string& method, const std::string& url, const std::string& token = {},
                       const std::string& jsonBody = {});
// The demo account signed in from outside: its tokens ("access_token", "refresh_token"), or an empty object when
// the double refused.
nlohmann::json demoTokens(const std::string& origin);

// The phone's picture on screen: the double's phone writes a clock stamp as a row of black and white blocks at the
// top of every picture. Reads it from the screen inside `picture` (the picture's box, scaled from 720 wide).
std::optional<std::uint32_t> readStampOnScreen(const Screen& screen, const Rect& picture);

// The box a `width` x `height` picture takes when fitted whole and centred into `area`.
Rect containFit(const Rect& area, int width, int height);

}  // namespace zelvo::e2e
