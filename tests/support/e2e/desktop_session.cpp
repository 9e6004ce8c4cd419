/*
 * Runs an end-to-end test case on a private desktop. The constructor starts a virtual X server, a
 * session bus and a fake cloud as child processes, each one only once the one before it is up.
 * What they report (display number, bus address, environment file) becomes the environment of the
 * program under test. A case then sends synthetic pointer and key events, finds widgets through
 * the accessibility tree, and reads pixels or the fake cloud's logs to see what happened. The
 * children share one temporary folder, which the destructor removes after it has stopped them.
 */
#include "support/e2e/desktop_session.h"

#include <gtest/gtest.h>

#include <atspi/atspi.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gunixinputstream.h>
#include <libsoup/soup.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "fakecloud/lib/phone/frame_stamp.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

namespace zelvo::e2e {
namespace {

using namespace std::chrono_literals;

// When the variable is not set the result is empty. Paths made from it by joining strings then
// start at the root, as in "/desktop_runner/desktop_runner", while the screenshot folder becomes
// "screenshots" in the working directory.
std::string buildDir() {
  const char* dir = std::getenv("ZELVO_BUILD_DIR");
  return dir ? dir : "";
}

std::filesystem::path screenshotFolder() {
  const char* chosen = std::getenv("ZELVO_SCREENSHOT_DIR");
  std::filesystem::path folder = chosen ? chosen : std::filesystem::path(buildDir()) / "screenshots";
  // An existing folder is fine here. A folder that cannot be made throws, because no error code is
  // passed.
  std::filesystem::create_directories(folder);
  return folder;
}

Display* dpy(void* display) { return static_cast<Display*>(display); }

// Reads KEY=VALUE lines.
std::map<std::string, std::string> readEnvFile(const std::filesystem::path& path) {
  std::map<std::string, std::string> values;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    // Splits at the first '=' only, so a value may hold more of them: "A=b=c" gives A the value
    // "b=c". A line without '=' is skipped, and a key that comes twice keeps its last value.
    const auto equals = line.find('=');
    if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return values;
}

}  // namespace

// ---- Child

Child::Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
             const std::vector<std::string>& unset, GSubprocessFlags flags) {
  // The launcher starts from this process's own environment. The given values are set first and
  // the unwanted names removed after, so a name in both ends up unset.
  GPtr<GSubprocessLauncher> launcher(g_subprocess_launcher_new(flags));
  for (const auto& [name, value] : env) g_subprocess_launcher_setenv(launcher.get(), name.c_str(), value.c_str(), TRUE);
  for (const auto& name : unset) g_subprocess_launcher_unsetenv(launcher.get(), name.c_str());
  // The array borrows the characters of `argv`, which outlives the spawn call, and needs the
  // closing null that marks its end. `argv` must hold at least the program, as the failure message
  // reads its first element.
  std::vector<const char*> args;
  for (const auto& arg : argv) args.push_back(arg.c_str());
  args.push_back(nullptr);
  GError* error = nullptr;
  process_.reset(g_subprocess_launcher_spawnv(launcher.get(), args.data(), &error));
  // A failed start is recorded as a test failure but does not throw. process_ then stays null,
  // which the other methods check for, so a Child that never started can still be asked, signalled
  // and stopped.
  if (error) {
    ADD_FAILURE() << "cannot start " << argv.front() << ": " << error->message;
    g_error_free(error);
  }
}

// Destroying a Child ends its process, and may block for some seconds while it does.
Child::~Child() { stop(); }

bool Child::running() {
  // GLib reaps its children on its worker thread, and forgets the identifier then.
  return process_ && g_subprocess_get_identifier(process_.get()) != nullptr;
}

// Hands out one complete line without its newline and keeps the rest. With "7\nab" pending it
// returns "7" and leaves "ab" until the rest of that line has arrived.
std::optional<std::string> Child::takeLine() {
  const auto newline = pending_.find('\n');
  if (newline == std::string::npos) return std::nullopt;
  std::string line = pending_.substr(0, newline);
  pending_.erase(0, newline + 1);
  return line;
}

// Moves what the child has written into pending_, waiting at most `waitMs`. False means that
// nothing more can be read: no output pipe, end of file or a read error. True also covers a wait
// that ran out, so a caller must look for a line itself.
bool Child::readSome(int waitMs) {
  GInputStream* out = process_ ? g_subprocess_get_stdout_pipe(process_.get()) : nullptr;
  if (!out) return false;
  GPollFD poll{g_unix_input_stream_get_fd(G_UNIX_INPUT_STREAM(out)), G_IO_IN, 0};
  if (g_poll(&poll, 1, waitMs) <= 0) return true;
  char buffer[4096];
  // A single read after a successful poll returns what is there and does not wait for the buffer
  // to fill.
  const gssize got = read(poll.fd, buffer, sizeof buffer);
  if (got <= 0) return false;
  pending_.append(buffer, static_cast<std::size_t>(got));
  return true;
}

// Waits in slices of 50 ms so that the limit is looked at regularly. It gives up early when the
// output ends, and a last piece of text without a newline is not returned.
std::optional<std::string> Child::firstLine(std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (auto line = takeLine()) return line;
    if (!readSome(50)) return std::nullopt;
  }
  return std::nullopt;
}

// Does not wait: a line already pending goes first, otherwise one read of at most 4096 bytes is
// tried. An empty result does not tell a quiet child from one that has ended.
std::optional<std::string> Child::lineIfAny() {
  if (auto line = takeLine()) return line;
  readSome(0);
  return takeLine();
}

void Child::signal(int number) {
  if (process_) g_subprocess_send_signal(process_.get(), number);
}

// Needs a child started with an input pipe and returns false without one. The call blocks while
// the pipe is full and the child does not read.
bool Child::writeLine(std::string_view line) {
  GOutputStream* in = process_ ? g_subprocess_get_stdin_pipe(process_.get()) : nullptr;
  if (!in) return false;
  std::string whole(line);
  whole.push_back('\n');
  return g_output_stream_write_all(in, whole.data(), whole.size(), nullptr, nullptr, nullptr) &&
         g_output_stream_flush(in, nullptr, nullptr);
}

// The child reads end of file once it has taken what was written before. Later calls of writeLine
// fail, as the stream is closed.
void Child::closeInput() {
  GOutputStream* in = process_ ? g_subprocess_get_stdin_pipe(process_.get()) : nullptr;
  if (in) g_output_stream_close(in, nullptr, nullptr);
}

// Gives a value only for a child that ended by itself with an exit code. A child that never
// started, is still running at the limit or was ended by a signal gives none. Ask before stop(),
// which forgets the process.
std::optional<int> Child::exitStatus(std::chrono::milliseconds limit) {
  if (!process_) return std::nullopt;
  if (!DesktopSession::waitUntil([&] { return !running(); }, limit)) return std::nullopt;
  // GLib allows this question only after the process has ended, so the wait above has to come
  // first.
  if (!g_subprocess_get_if_exited(process_.get())) return std::nullopt;
  return g_subprocess_get_exit_status(process_.get());
}

// Asks with SIGTERM, allows five seconds, then forces the end with SIGKILL. The calling thread is
// blocked meanwhile. A second call does nothing, since process_ is empty by then.
void Child::stop() {
  if (!process_) return;
  if (g_subprocess_get_identifier(process_.get())) {
    g_subprocess_send_signal(process_.get(), SIGTERM);
    // Asked again because GLib may have reaped the child since the check above. A null identifier
    // gives pid 0, which counts as gone, and keeps 0 away from kill(), where it would mean the
    // whole process group.
    const char* id = g_subprocess_get_identifier(process_.get());
    const pid_t pid = id ? static_cast<pid_t>(std::atol(id)) : 0;
    const auto until = std::chrono::steady_clock::now() + 5s;
    int status = 0;
    bool gone = pid == 0;
    while (!gone && std::chrono::steady_clock::now() < until) {
      // Zero means still running. The pid means that the child was reaped here, and -1 that GLib's
      // worker thread was faster; both count as gone.
      gone = waitpid(pid, &status, WNOHANG) != 0;
      if (!gone) std::this_thread::sleep_for(20ms);
    }
    if (!gone && pid != 0) {
      kill(pid, SIGKILL);
      // SIGKILL cannot be ignored, so this wait has no limit. It also reaps the child, which would
      // otherwise stay behind as a zombie.
      waitpid(pid, &status, 0);
    }
  }
  process_.reset();
}

// ---- DesktopSession

DesktopSession::DesktopSession(std::string caseName, Options options) : case_(std::move(caseName)), options_(options) {
  gchar* folder = g_dir_make_tmp("e2e-XXXXXX", nullptr);
  folder_ = folder ? folder : "";
  g_free(folder);
  // These three folders become the program's XDG data, cache and configuration folders in appEnv.
  data_ = folder_ / "data";
  std::filesystem::create_directories(data_);
  std::filesystem::create_directories(folder_ / "cache");
  std::filesystem::create_directories(folder_ / "config");
  inputLog_ = folder_ / "input.jsonl";
  openLog_ = folder_ / "opens.jsonl";
  // The order matters: the bus is given the display's name. The chain stops at the first step that
  // fails, and that step leaves its reason in problem_ instead of throwing.
  if (startDisplay() && startBuses()) startDouble();
}

DesktopSession::~DesktopSession() {
  // The program goes first, while the services it talks to are still there. This process's own
  // display connection is closed before the X server stops, because Xlib ends the whole process
  // when it finds its server gone. The folder goes last, since the children keep files in it.
  stopApp();
  if (cloud_) cloud_->stop();
  if (display_) XCloseDisplay(dpy(display_));
  // The accessibility bus launcher and registry are children of the session bus: ending it ends them.
  if (bus_) bus_->stop();
  if (screenFile_.bytes) munmap(screenFile_.bytes, screenFile_.length);
  if (xvfb_) xvfb_->stop();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

// Maps the file in which Xvfb keeps the screen's pixels. This is only a shortcut: if the file
// cannot be opened or has another layout than expected, screenFile_ stays empty and captureRows
// asks the server instead.
void DesktopSession::mapScreenFile() {
  const std::filesystem::path path = folder_ / "Xvfb_screen0";
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return;
  struct stat status {};
  // A shared mapping shows what the server draws later, so mapping once is enough for the whole
  // session. It also stays valid after the descriptor is closed below.
  void* bytes = fstat(file, &status) == 0 ? mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ,
                                                 MAP_SHARED, file, 0)
                                          : MAP_FAILED;
  close(file);
  if (bytes == MAP_FAILED) return;
  ScreenFile mapped{static_cast<unsigned char*>(bytes), static_cast<std::size_t>(status.st_size)};
  // An XWD picture: a header of big-endian 32-bit fields, the colours, then the pixels.
  const auto field = [&](std::size_t index) {
    // Field n starts at byte 4n, with the most significant byte first: the bytes 00 00 00 18
    // (hexadecimal) read as 24.
    const unsigned char* at = mapped.bytes + index * 4;
    return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
  };
  constexpr std::size_t kColourSize = 12;
  // The length is checked first, because the other conditions already read the header. What passes
  // has depth 24 in 32-bit pixels, least significant byte first, with red, green and blue masks
  // that put blue in byte 0, green in byte 1 and red in byte 2. captureRows relies on that order
  // and on the screen's size.
  if (mapped.length >= 100 && field(3) == 24 && field(11) == 32 && field(7) == 0 &&
      field(14) == 0xff0000 && field(15) == 0xff00 && field(16) == 0xff &&
      static_cast<int>(field(4)) == options_.screenWidth && static_cast<int>(field(5)) == options_.screenHeight) {
    // The pixels follow the header and the colour table. A header of 160 bytes and 256 colours,
    // for example, would put them at 160 + 256 * 12 = byte 3232.
    mapped.pixels = field(0) + field(19) * kColourSize;
    mapped.rowBytes = field(12);
    // With the last row inside the mapping, captureRows can read any row of a clipped area without
    // a check of its own.
    if (mapped.pixels + mapped.rowBytes * static_cast<std::size_t>(options_.screenHeight) <= mapped.length) {
      screenFile_ = mapped;
      return;
    }
  }
  // Reached only when the layout was refused. An accepted mapping is kept until the destructor
  // unmaps it.
  munmap(bytes, mapped.length);
}

bool DesktopSession::startDisplay() {
  // Gives for example "1280x800x24". The depth of 24 is what mapScreenFile and the server path of
  // captureRows require.
  const std::string size =
      std::to_string(options_.screenWidth) + "x" + std::to_string(options_.screenHeight) + "x24";
  // No key repeat: a key held across a slow step of a loaded machine would repeat.
  // The screen's memory in a file as well, which the session reads without asking the server (see captureRows).
  xvfb_ = std::make_unique<Child>(std::vector<std::string>{"Xvfb", "-displayfd", "1", "-screen", "0", size,
                                                           "-nolisten", "tcp", "-noreset", "-r", "-fbdir",
                                                           folder_.string()},
                                  std::map<std::string, std::string>{}, std::vector<std::string>{},
                                  G_SUBPROCESS_FLAGS_STDOUT_PIPE);
  // The server picks a free display number itself and prints it when it is ready. The line is
  // therefore both the start signal and the name, "99" becoming ":99", and cases that run side by
  // side do not compete for a number.
  auto number = xvfb_->firstLine(kStart);
  if (!number) {
    problem_ = "Xvfb did not start";
    return false;
  }
  displayName_ = ":" + *number;
  display_ = XOpenDisplay(displayName_.c_str());
  if (!display_) {
    problem_ = "cannot open display " + displayName_;
    return false;
  }
  mapScreenFile();
  int event = 0, error = 0, major = 0, minor = 0;
  // The pointer and key methods below send their events through this extension, so a display
  // without it is of no use here.
  if (!XTestQueryExtension(dpy(display_), &event, &error, &major, &minor)) {
    problem_ = "the display has no XTest";
    return false;
  }
  return true;
}

bool DesktopSession::startBuses() {
  // What the bus starts (the accessibility bus and its registry) keeps its socket, named only after the display's
  // number, in this case's folder: in the runner's folders a case that ended on the same number, its services still
  // on their way out, or another run of the harness would share it. Nor may they reach the runner's own bus.
  const std::filesystem::path runtime = folder_ / "runtime";
  std::filesystem::create_directories(runtime);
  // A runtime folder has to be open to its owner only (mode 0700). Replacing the permissions makes
  // the result independent of the umask.
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
  // With --nofork the daemon stays a direct child, so stopping the Child really ends the bus. The
  // address comes on standard output, where firstLine reads it.
  bus_ = std::make_unique<Child>(
      std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--print-address=1"},
      std::map<std::string, std::string>{{"DISPLAY", displayName_}, {"XDG_RUNTIME_DIR", runtime.string()}},
      std::vector<std::string>{"DBUS_SESSION_BUS_ADDRESS"}, G_SUBPROCESS_FLAGS_STDOUT_PIPE);
  auto address = bus_->firstLine(kStart);
  if (!address) {
    problem_ = "the session bus did not start";
    return false;
  }
  busAddress_ = *address;
  // The accessibility library of this process reads the bus from the environment once, at its start; each test
  // case runs in a process of its own.
  g_setenv("DBUS_SESSION_BUS_ADDRESS", busAddress_.c_str(), TRUE);
  g_setenv("DISPLAY", displayName_.c_str(), TRUE);
  static bool initialised = false;
  // A second session in the same process stops here, with its own display and bus already started.
  // They are stopped by its destructor as usual.
  if (initialised) {
    problem_ = "one desktop session per process (run the cases through ctest)";
    return false;
  }
  initialised = true;
  atspi_init();
  return true;
}

bool DesktopSession::startDouble() {
  const std::filesystem::path envFile = folder_ / "fakecloud.env";
  // The two log paths are the ones that inputMessages and openSteps read later.
  cloud_ = std::make_unique<Child>(
      std::vector<std::string>{buildDir() + "/tests/fakecloud/fakecloud", "--env-file", envFile.string(),
                               "--input-log", inputLog_.string(), "--open-log", openLog_.string(), "--quiet"},
      std::map<std::string, std::string>{}, std::vector<std::string>{},
      G_SUBPROCESS_FLAGS_STDOUT_SILENCE);
  // The program's output is silenced, so the appearance of its environment file serves as the
  // start signal.
  if (!waitUntil([&] { return std::filesystem::exists(envFile); }, kStart)) {
    problem_ = "fakecloud did not start";
    return false;
  }
  doubleEnv_ = readEnvFile(envFile);
  return true;
}

std::map<std::string, std::string> DesktopSession::appEnv() const {
  // Starts from the fake cloud's values; the session's own values below replace any of the same
  // name. HOME and the XDG folders point into the temporary folder, which keeps the user's own
  // settings out of the case.
  std::map<std::string, std::string> env = doubleEnv_;
  env["DISPLAY"] = displayName_;
  env["DBUS_SESSION_BUS_ADDRESS"] = busAddress_;
  env["XDG_DATA_HOME"] = data_.string();
  env["XDG_CACHE_HOME"] = (folder_ / "cache").string();
  env["XDG_CONFIG_HOME"] = (folder_ / "config").string();
  env["HOME"] = folder_.string();
  // Not in test mode: the program keeps its settings and tokens in files, as for a user.
  env["GDK_BACKEND"] = "x11";
  return env;
}

std::vector<std::string> DesktopSession::programArgv(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{buildDir() + "/desktop_runner/desktop_runner"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

std::unique_ptr<Child> DesktopSession::startOn(const std::vector<std::string>& argv, GSubprocessFlags flags,
                                               std::vector<std::string> unset) const {
  // Neither a Wayland display nor the tests' quiet accessibility setting may reach what runs on this display.
  unset.insert(unset.end(), {"NO_AT_BRIDGE", "WAYLAND_DISPLAY"});
  // Child removes names after setting the others, so a name in `unset` is gone even if appEnv
  // carries it.
  return std::make_unique<Child>(argv, appEnv(), unset, flags);
}

bool DesktopSession::startApp(const std::vector<std::string>& arguments) {
  // Serves only as a switch: when it is set, to whatever value, the program's error output goes to
  // the test's own.
  const char* log = std::getenv("ZELVO_E2E_APP_LOG");
  // The new program is started before the assignment stops one that is still held in app_. Call
  // stopApp first if the old one must be gone. The window may not exist yet when this returns, so
  // wait for an element with waitFor.
  app_ = startOn(programArgv(arguments), log ? G_SUBPROCESS_FLAGS_NONE : G_SUBPROCESS_FLAGS_STDERR_SILENCE);
  return app_->started();
}

std::unique_ptr<Child> DesktopSession::startReading(const std::vector<std::string>& arguments) {
  // Output and errors share one pipe, so the line methods of Child see both. Keep reading while
  // the program runs: a full pipe would block it.
  return startOn(programArgv(arguments),
                 static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_MERGE));
}

std::unique_ptr<Child> DesktopSession::startOther(const std::vector<std::string>& argv) {
  return startOn(argv, G_SUBPROCESS_FLAGS_NONE);
}

void DesktopSession::clearAppFolders() {
  std::error_code ignored;
  // Emptied and made again, as at the start of the session. Anything stored with keepSetting or
  // keepDemoSession goes too, so call those afterwards.
  for (const auto& folder : {data_, folder_ / "config"}) {
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder, ignored);
  }
  // The libraries' own caches (GStreamer's plugin registry, fontconfig's) stay, as on a computer they were built on.
  for (const auto& entry : std::filesystem::directory_iterator(folder_ / "cache", ignored)) {
    const std::string name = entry.path().filename().string();
    if (name != "gstreamer-1.0" && name != "fontconfig") std::filesystem::remove_all(entry.path(), ignored);
  }
}

std::unique_ptr<Child> DesktopSession::startPiped(const std::vector<std::string>& arguments) {
  const char* log = std::getenv("ZELVO_E2E_APP_LOG");
  // Unlike in startReading, errors stay out of the output pipe, so the lines read from it are only
  // what the program writes to standard output.
  const auto flags = static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE |
                                                   (log ? G_SUBPROCESS_FLAGS_NONE : G_SUBPROCESS_FLAGS_STDERR_SILENCE));
  return startOn(programArgv(arguments), flags, {"ZELVO_TEST_MODE"});
}

std::string DesktopSession::apiOrigin() const {
  const auto found = doubleEnv_.find("ZELVO_API_ORIGIN");
  return found == doubleEnv_.end() ? std::string() : found->second;
}

// Starts one more process beside the running program and expects it to end by itself. True says
// that it ended within the limit, whatever its exit code. One that is still running is stopped
// when `again` goes out of scope.
bool DesktopSession::launchAgain(const std::vector<std::string>& arguments, std::chrono::milliseconds limit) {
  std::unique_ptr<Child> again = startOn(programArgv(arguments), G_SUBPROCESS_FLAGS_STDERR_SILENCE);
  return again->started() && waitUntil([&] { return !again->running(); }, limit);
}

void DesktopSession::keepSetting(const std::string& key, const std::string& value) {
  const auto folder = data_ / "CloudPhone";
  std::filesystem::create_directories(folder);
  // The value is stored as a JSON string, quotes included: the value dark is written as "dark".
  // The temporary stream closes at the end of the statement, so the file is complete on return.
  std::ofstream(folder / (key + ".json")) << nlohmann::json(value).dump();
}

bool DesktopSession::appRunning() { return app_ && app_->running(); }

void DesktopSession::stopApp() {
  if (app_) app_->stop();
  app_.reset();
}

// Polls on the calling thread. The condition is checked before the clock, so it runs at least
// once, even with a limit of zero. The wait can pass the limit by one pause of 50 ms plus the time
// `done` takes.
bool DesktopSession::waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (true) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(50ms);
  }
}

HttpAnswer httpRequest(const std::string& method, const std::string& url, const std::string& token,
                       const std::string& jsonBody) {
  // A session of its own, without proxy lookup: it would reach for the desktop settings over the private bus.
  GPtr<SoupSession> http(soup_session_new_with_options("proxy-resolver", nullptr, nullptr));
  GPtr<SoupMessage> message(soup_message_new(method.c_str(), url.c_str()));
  // An address that cannot be parsed gives no message. The caller then gets status 0 and an empty
  // body.
  if (!message) return {};
  if (!token.empty()) {
    soup_message_headers_replace(soup_message_get_request_headers(message.get()), "Authorization",
                                 ("Bearer " + token).c_str());
  }
  if (!jsonBody.empty()) {
    GPtr<GBytes> bytes(g_bytes_new(jsonBody.data(), jsonBody.size()));
    soup_message_set_request_body_from_bytes(message.get(), "application/json", bytes.get());
  }
  // Blocks until the whole answer is read. If the server cannot be reached there is no answer and
  // the status stays 0, which tells this case from an HTTP error.
  GPtr<GBytes> answer(soup_session_send_and_read(http.get(), message.get(), nullptr, nullptr));
  HttpAnswer result{static_cast<int>(soup_message_get_status(message.get())), {}};
  if (answer) {
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(answer.get(), &size));
    result.body.assign(data, size);
  }
  return result;
}

nlohmann::json demoTokens(const std::string& origin) {
  const HttpAnswer login =
      httpRequest("POST", origin + "/v1/auth/login", "",
                  nlohmann::json{{"email", "demo@zelvo.test"}, {"password", "demo-password"}}.dump());
  // Parsing without exceptions turns an empty or broken body into a value that is not an object.
  // Success is judged by the access token in the body, not by the HTTP status; without one the
  // caller gets an empty object.
  nlohmann::json tokens = nlohmann::json::parse(login.body, nullptr, false);
  if (!tokens.is_object() || tokens.value("access_token", "").empty()) return nlohmann::json::object();
  return tokens;
}

std::string DesktopSession::keepDemoSession() {
  const nlohmann::json tokens = demoTokens(apiOrigin());
  if (tokens.empty()) return {};
  // The tokens are encoded twice: here into JSON text, and by keepSetting into a JSON string that
  // holds this text. On a failed login nothing is written and the result is empty.
  keepSetting("auth_tokens", nlohmann::json{{"access_token", tokens.value("access_token", "")},
                                            {"refresh_token", tokens.value("refresh_token", "")}}
                                 .dump());
  return tokens.value("access_token", "");
}

// ---- input

void DesktopSession::moveTo(int x, int y) {
  XTestFakeMotionEvent(dpy(display_), 0, x, y, CurrentTime);
  // Xlib buffers requests, so without the flush the event could stay in this process. The flush
  // does not wait for the server or the program to handle it.
  XFlush(dpy(display_));
}

void DesktopSession::press(int button) {
  // The button stays down until release() is called, so press, moveTo and release together make a
  // drag.
  XTestFakeButtonEvent(dpy(display_), static_cast<unsigned>(button), True, CurrentTime);
  XFlush(dpy(display_));
}

void DesktopSession::release(int button) {
  XTestFakeButtonEvent(dpy(display_), static_cast<unsigned>(button), False, CurrentTime);
  XFlush(dpy(display_));
}

void DesktopSession::click(int x, int y, int button) {
  moveTo(x, y);
  std::this_thread::sleep_for(30ms);  // the toolkit sees the pointer arrive before the press, as from a hand
  press(button);
  std::this_thread::sleep_for(30ms);
  release(button);
}

void DesktopSession::scroll(int x, int y, int notches) {
  moveTo(x, y);
  // X reports the wheel as buttons, 4 for up and 5 for down. Positive notches scroll down: -3
  // clicks button 4 three times, and 0 only moves the pointer.
  const int button = notches > 0 ? 5 : 4;
  for (int i = 0; i < std::abs(notches); ++i) {
    press(button);
    release(button);
  }
}

namespace {

void sendKeysym(Display* display, KeySym sym, bool withShift) {
  const KeyCode code = XKeysymToKeycode(display, sym);
  // Code 0 means that no key of the keyboard gives this symbol; the character is then left out
  // without an error.
  if (code == 0) return;
  const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
  if (withShift) XTestFakeKeyEvent(display, shift, True, CurrentTime);
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  if (withShift) XTestFakeKeyEvent(display, shift, False, CurrentTime);
  XFlush(display);
}

}  // namespace

void DesktopSession::typeText(std::string_view text) {
  Display* display = dpy(display_);
  for (const char c : text) {
    // Printable ASCII: the keysym is the character's code.
    const KeySym sym = static_cast<KeySym>(static_cast<unsigned char>(c));
    const KeyCode code = XKeysymToKeycode(display, sym);
    // Shift is needed when the key gives the symbol only on its second level. For 'A' the key
    // gives 'a' plain and 'A' with shift, so shift is held; for 'a' the plain level already
    // matches.
    const bool shifted = code != 0 && XkbKeycodeToKeysym(display, code, 0, 0) != sym &&
                         XkbKeycodeToKeysym(display, code, 0, 1) == sym;
    sendKeysym(display, sym, shifted);
    std::this_thread::sleep_for(10ms);
  }
}

// Names are X keysym names such as "Return" or "Control_L". Modifiers go down in the given order
// and come up in reverse: Control_L and Shift_L with "z" release z, then Shift_L, then Control_L.
void DesktopSession::key(std::string_view name, const std::vector<std::string>& modifiers) {
  Display* display = dpy(display_);
  std::vector<KeyCode> held;
  for (const auto& modifier : modifiers) {
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(modifier.c_str()));
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    held.push_back(code);
  }
  const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(std::string(name).c_str()));
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  for (auto it = held.rbegin(); it != held.rend(); ++it) XTestFakeKeyEvent(display, *it, False, CurrentTime);
  XFlush(display);
}

// ---- windows

bool DesktopSession::forWindowTitled(std::string_view title, const std::function<bool(unsigned long window)>& visit) {
  Display* display = dpy(display_);
  Window root = DefaultRootWindow(display), parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  // Only direct children of the root window are looked at. That suits this display, where the
  // session starts no window manager that would put the program's windows inside frames.
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return false;
  bool done = false;
  for (unsigned i = 0; i < count && !done; ++i) {
    XWindowAttributes attributes;
    char* name = nullptr;
    // Takes only windows that are mapped and whose title matches exactly. When `visit` returns
    // false the search goes on with the next window of the same title.
    if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
        XFetchName(display, children[i], &name) && name && std::string_view(name) == title) {
      done = visit(children[i]);
    }
    if (name) XFree(name);
  }
  if (children) XFree(children);
  return done;
}

bool DesktopSession::placeAppWindow(int x, int y, int width, int height) {
  Display* display = dpy(display_);
  const bool placed = forWindowTitled("Zelvo Cloud", [&](unsigned long window) {
    XMoveResizeWindow(display, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
    return true;
  });
  // A round trip to the server, so the window has its new place and size on return. The program's
  // redraw at that size may come later.
  XSync(display, False);
  return placed;
}

std::optional<Rect> DesktopSession::windowBox(std::string_view title) {
  Display* display = dpy(display_);
  std::optional<Rect> box;
  forWindowTitled(title, [&](unsigned long window) {
    XWindowAttributes attributes;
    Window child = 0;
    int x = 0, y = 0;
    // A window's own position is relative to its parent, so its corner is translated to root
    // coordinates, the ones that click and capture use.
    if (!XGetWindowAttributes(display, window, &attributes) ||
        !XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child)) {
      return false;
    }
    box = Rect{x, y, attributes.width, attributes.height};
    return true;
  });
  return box;
}

// ---- pixels

Screen DesktopSession::capture() { return capture(Rect{0, 0, options_.screenWidth, options_.screenHeight}); }

namespace {

// Cuts an area to the screen, as the server refuses to read outside it. {-10, 5, 30, 20} on a 100
// by 100 screen becomes {0, 5, 20, 20}. The far edges are clamped from `left` and `top` upwards,
// so an area wholly outside gets size 0, not a negative one.
Rect clipped(const Rect& area, int screenWidth, int screenHeight) {
  const int left = std::clamp(area.x, 0, screenWidth);
  const int top = std::clamp(area.y, 0, screenHeight);
  return Rect{left, top, std::clamp(area.x + area.width, left, screenWidth) - left,
              std::clamp(area.y + area.height, top, screenHeight) - top};
}

}  // namespace

Screen DesktopSession::capture(const Rect& area) {
  Display* display = dpy(display_);
  // Lets the server finish what this connection has sent before the picture is taken.
  XSync(display, False);
  const Rect part = clipped(area, options_.screenWidth, options_.screenHeight);
  Screen screen;
  // An empty Screen stands for "nothing captured", here and when the server gives no image. For an
  // area that was cut, pixel (0, 0) of the result is the corner of the remaining part.
  if (part.width == 0 || part.height == 0) return screen;
  XImage* image = XGetImage(display, DefaultRootWindow(display), part.x, part.y, static_cast<unsigned>(part.width),
                            static_cast<unsigned>(part.height), AllPlanes, ZPixmap);
  if (!image) return screen;
  screen.width = image->width;
  screen.height = image->height;
  screen.rgb.resize(static_cast<std::size_t>(screen.width) * screen.height * 3);
  // The display is 24 bit in 32-bit pixels: its bytes are read directly, the slow per-pixel call only otherwise.
  const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xff0000 &&
                      image->green_mask == 0xff00 && image->blue_mask == 0xff;
  for (int y = 0; y < screen.height; ++y) {
    // A row in the image may be padded, so its start comes from bytes_per_line. The rows written
    // to `rgb` have no padding.
    const auto* row = reinterpret_cast<const unsigned char*>(image->data) + static_cast<std::size_t>(y) * image->bytes_per_line;
    unsigned char* out = screen.rgb.data() + static_cast<std::size_t>(y) * screen.width * 3;
    for (int x = 0; x < screen.width; ++x, out += 3) {
      if (direct) {
        // With these masks and byte order a pixel lies in memory as blue, green, red, unused. The
        // pixel 0x112233 is stored as 33 22 11 00 and copied out as 11 22 33.
        out[0] = row[x * 4 + 2];
        out[1] = row[x * 4 + 1];
        out[2] = row[x * 4];
        continue;
      }
      const unsigned long pixel = XGetPixel(image, x, y);
      out[0] = static_cast<unsigned char>((pixel >> 16) & 0xff);
      out[1] = static_cast<unsigned char>((pixel >> 8) & 0xff);
      out[2] = static_cast<unsigned char>(pixel & 0xff);
    }
  }
  XDestroyImage(image);
  return screen;
}

// Samples `count` single rows of the area at full width, which is much less to read than the whole
// area. The result is `count` pixels high, so its rows are bands of the area and not screen lines.
Screen DesktopSession::captureRows(const Rect& area, int count) {
  Display* display = dpy(display_);
  XSync(display, False);
  const Rect part = clipped(area, options_.screenWidth, options_.screenHeight);
  Screen screen;
  if (part.width == 0 || part.height == 0 || count <= 0) return screen;
  // For a height of 100 and a count of 4 the rows are 12, 37, 62 and 87 below the top. The offset
  // stays below the height, and a count larger than the height repeats rows.
  const auto rowAt = [&](int i) {
    // The middle of each of `count` equal bands.
    return part.y + static_cast<int>((2 * i + 1) * static_cast<long>(part.height) / (2 * count));
  };
  if (screenFile_.bytes) {
    // Read where the server draws: no request waits behind the program's drawing in the server's queue.
    screen.width = part.width;
    screen.height = count;
    screen.rgb.resize(static_cast<std::size_t>(part.width) * count * 3);
    unsigned char* out = screen.rgb.data();
    for (int i = 0; i < count; ++i) {
      const unsigned char* pixel =
          screenFile_.bytes + screenFile_.pixels + static_cast<std::size_t>(rowAt(i)) * screenFile_.rowBytes + part.x * 4;
      for (int x = 0; x < part.width; ++x, pixel += 4, out += 3) {
        out[0] = pixel[2];
        out[1] = pixel[1];
        out[2] = pixel[0];
      }
    }
    return screen;
  }
  // All asked at once and then read: one wait for the server, not one per row.
  xcb_connection_t* connection = XGetXCBConnection(display);
  std::vector<xcb_get_image_cookie_t> asked;
  for (int i = 0; i < count; ++i) {
    asked.push_back(xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, DefaultRootWindow(display),
                                  static_cast<std::int16_t>(part.x), static_cast<std::int16_t>(rowAt(i)),
                                  static_cast<std::uint16_t>(part.width), 1, ~0u));
  }
  screen.width = part.width;
  screen.rgb.reserve(static_cast<std::size_t>(part.width) * count * 3);
  bool whole = true;
  // Each reply is fetched even after one has failed, because replies nobody asks for would stay
  // queued in the connection.
  for (const xcb_get_image_cookie_t& cookie : asked) {
    xcb_get_image_reply_t* reply = xcb_get_image_reply(connection, cookie, nullptr);
    // The display is 24 bit in 32-bit pixels, least significant byte first.
    const bool readable = reply && reply->depth == 24 && xcb_get_image_data_length(reply) == part.width * 4;
    if (readable) {
      const std::uint8_t* pixel = xcb_get_image_data(reply);
      for (int x = 0; x < part.width; ++x, pixel += 4) {
        screen.rgb.insert(screen.rgb.end(), {pixel[2], pixel[1], pixel[0]});
      }
      ++screen.height;
    }
    whole = whole && readable;
    std::free(reply);
  }
  // One missing row discards the whole result. Otherwise the rows after it would move up and stand
  // for the wrong bands.
  return whole ? screen : Screen{};
}

std::string DesktopSession::saveScreenshot(const Screen& screen, std::string_view step) {
  char number[16];
  // The number rises with each call, also for an empty capture, and keeps the files in the order
  // of the steps: "login-03-open.png" for the third shot of a case named login.
  std::snprintf(number, sizeof number, "%02d", ++shots_);
  const auto path = screenshotFolder() / (case_ + "-" + number + "-" + std::string(step) + ".png");
  if (screen.rgb.empty()) return path.string() + " (nothing captured)";
  // The pixbuf borrows the pixels of `screen` without copying them, so it must be released before
  // `screen` goes away, as it is here.
  GdkPixbuf* picture = gdk_pixbuf_new_from_data(screen.rgb.data(), GDK_COLORSPACE_RGB, FALSE, 8, screen.width,
                                                screen.height, screen.width * 3, nullptr, nullptr);
  gdk_pixbuf_save(picture, path.c_str(), "png", nullptr, nullptr);
  g_object_unref(picture);
  return path.string();
}

// ---- accessibility

namespace {

// Takes over a string from the accessibility library and frees it. Null becomes an empty string,
// so a failed query looks like an element without a name.
std::string takeString(gchar* text) {
  std::string value = text ? text : "";
  g_free(text);
  return value;
}

bool showing(AtspiAccessible* node) {
  AtspiStateSet* states = atspi_accessible_get_state_set(node);
  const bool shown = states && atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
  if (states) g_object_unref(states);
  return shown;
}

std::optional<Rect> extentsOf(AtspiAccessible* node) {
  AtspiComponent* component = atspi_accessible_get_component_iface(node);
  if (!component) return std::nullopt;
  GError* error = nullptr;
  AtspiRect* rect = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error);
  g_object_unref(component);
  // The program runs in another process and may drop the element between two calls, so an error
  // here means "no box" and does not fail the test.
  if (error) {
    g_error_free(error);
    return std::nullopt;
  }
  Rect box{rect->x, rect->y, rect->width, rect->height};
  g_free(rect);
  return box;
}

// Depth first over showing nodes; `visit` sees each node.
void walk(AtspiAccessible* node, int depth, const std::function<void(AtspiAccessible*)>& visit) {
  // Bounds the recursion, should the tree be extremely deep or lead back to itself.
  if (depth > 60) return;
  GError* error = nullptr;
  const int count = atspi_accessible_get_child_count(node, &error);
  if (error) {
    g_error_free(error);
    return;
  }
  for (int i = 0; i < count; ++i) {
    AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, nullptr);
    if (!child) continue;
    // A child that is not showing is skipped with its whole subtree. The node the walk starts from
    // is not passed to `visit`.
    if (showing(child)) {
      visit(child);
      walk(child, depth + 1, visit);
    }
    // The reference ends here, so `visit` must copy what it needs or take a reference of its own.
    g_object_unref(child);
  }
}

// The program's application nodes: those whose process is a desktop_runner.
std::vector<AtspiAccessible*> programApps() {
  // The caller owns a reference to each returned node and has to release it.
  std::vector<AtspiAccessible*> apps;
  AtspiAccessible* desktop = atspi_get_desktop(0);
  if (!desktop) return apps;
  const int count = atspi_accessible_get_child_count(desktop, nullptr);
  for (int i = 0; i < count; ++i) {
    AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
    if (!app) continue;
    const guint pid = atspi_accessible_get_process_id(app, nullptr);
    std::string exe;
    if (pid) {
      std::error_code ignored;
      // The link names the program file that really runs, whatever name the application gives
      // itself. If the process has ended meanwhile the name is empty and the node is left out.
      exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ignored).filename().string();
    }
    if (exe == "desktop_runner") {
      // The library keeps answers in this process. Dropping them makes the following walk see the
      // program's current tree.
      atspi_accessible_clear_cache(app);
      apps.push_back(app);
    } else {
      g_object_unref(app);
    }
  }
  g_object_unref(desktop);
  return apps;
}

// Whether `node` lies in a layer laid over an accessible of role `canvas`: an ancestor below `app` holds one as a
// direct child. Asked of the matches only, which are few, rather than of every node a walk passes.
bool laidOver(AtspiAccessible* node, AtspiAccessible* app, std::string_view canvas) {
  bool over = false;
  AtspiAccessible* parent = atspi_accessible_get_parent(node, nullptr);
  // Climbs from the node's parent and looks at the direct children on each level. With an overlay
  // that holds the canvas and a box with a button, the button's own parent, the box, holds no
  // canvas, but the overlay above it does, so the button counts.
  for (int depth = 0; parent && parent != app && !over && depth <= 60; ++depth) {
    // Looks at no more than the first eight children of a level, which keeps long lists cheap. A
    // failed count is negative and skips the level.
    const int count = std::min(atspi_accessible_get_child_count(parent, nullptr), 8);
    for (int i = 0; i < count && !over; ++i) {
      AtspiAccessible* child = atspi_accessible_get_child_at_index(parent, i, nullptr);
      if (!child) continue;
      over = takeString(atspi_accessible_get_role_name(child, nullptr)) == canvas;
      g_object_unref(child);
    }
    AtspiAccessible* above = atspi_accessible_get_parent(parent, nullptr);
    g_object_unref(parent);
    parent = above;
  }
  // The loop can end while a parent is still held, on a match or at `app`; that reference is
  // released here.
  if (parent) g_object_unref(parent);
  return over;
}

}  // namespace

std::vector<Found> DesktopSession::findAll(std::string_view role, std::string_view name) {
  return collect(role, [&](const std::string& nodeName) { return nodeName == name; });
}

std::vector<Found> DesktopSession::findContaining(std::string_view role, std::string_view part) {
  // An empty canvas means no restriction to a layer.
  return findContainingOver({}, role, part);
}

std::vector<Found> DesktopSession::findContainingOver(std::string_view canvas, std::string_view role,
                                                      std::string_view part) {
  const auto contains = [&](const std::string& nodeName) { return nodeName.find(part) != std::string::npos; };
  return collect(role, contains, canvas);
}

std::vector<Found> DesktopSession::collect(std::string_view role,
                                           const std::function<bool(const std::string&)>& nameMatches,
                                           std::string_view canvas) {
  std::vector<Found> found;
  for (AtspiAccessible* app : programApps()) {
    walk(app, 0, [&](AtspiAccessible* node) {
      const std::string nodeName = takeString(atspi_accessible_get_name(node, nullptr));
      // The filters run from cheap to dear: name, role, the climb through the ancestors and last
      // the position. Nodes that fail an early one cost no further calls to the program.
      if (!nameMatches(nodeName)) return;
      const std::string nodeRole = takeString(atspi_accessible_get_role_name(node, nullptr));
      if (!role.empty() && nodeRole != role) return;
      if (!canvas.empty() && !laidOver(node, app, canvas)) return;
      // An element without an area offers nothing to click or look at, so it is left out. Names
      // and box are copied, and the result stays usable after the nodes are released.
      if (auto box = extentsOf(node); box && box->width > 0 && box->height > 0) {
        found.push_back({nodeRole, nodeName, *box});
      }
    });
    g_object_unref(app);
  }
  return found;
}

std::optional<Found> DesktopSession::find(std::string_view role, std::string_view name) {
  auto all = findAll(role, name);
  if (all.empty()) return std::nullopt;
  // Of several matches this is the first one in tree order, depth first.
  return all.front();
}

std::optional<Found> DesktopSession::waitFor(std::string_view role, std::string_view name,
                                             std::chrono::milliseconds limit) {
  std::optional<Found> found;
  // Each round walks the tree afresh, so the box belongs to the moment of the match; an element
  // that is still moving may have left it.
  waitUntil([&] { return (found = find(role, name)).has_value(); }, limit);
  return found;
}

std::string DesktopSession::describeTree() {
  std::ostringstream out;
  for (AtspiAccessible* app : programApps()) {
    // Prints one line per element, such as: label 'Ready' 10,20 80x30. Unlike collect it also
    // lists elements without an area, and leaves out the numbers when there is no position.
    walk(app, 0, [&](AtspiAccessible* node) {
      const std::string role = takeString(atspi_accessible_get_role_name(node, nullptr));
      const std::string name = takeString(atspi_accessible_get_name(node, nullptr));
      auto box = extentsOf(node);
      out << role << " '" << name << "'";
      if (box) out << " " << box->x << "," << box->y << " " << box->width << "x" << box->height;
      out << "\n";
    });
    g_object_unref(app);
  }
  return out.str();
}

// ---- the double

namespace {

// A line the double is still writing does not parse and is left for the next read.
std::vector<nlohmann::json> jsonLines(const std::filesystem::path& path) {
  // Each call reads the file from its beginning, so the result covers the whole session. To see
  // what one step caused, compare with the number of entries before it. A file that does not exist
  // yet gives an empty list.
  std::vector<nlohmann::json> lines;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    auto parsed = nlohmann::json::parse(line, nullptr, false);
    if (!parsed.is_discarded()) lines.push_back(std::move(parsed));
  }
  return lines;
}

}  // namespace

std::vector<nlohmann::json> DesktopSession::inputMessages() const { return jsonLines(inputLog_); }

std::vector<nlohmann::json> DesktopSession::openSteps() const { return jsonLines(openLog_); }

void DesktopSession::dropStreams() {
  // Only sends the signal and returns; it does not wait for an effect.
  if (cloud_) cloud_->signal(SIGUSR1);
}

// ---- picture

Rect containFit(const Rect& area, int width, int height) {
  // Scales a picture to fit an area without changing its shape, and centres it. A 720 by 1280
  // picture in a 400 by 400 area at (0, 0) takes the smaller scale 0.3125, which gives 225 by 400
  // at (87, 0). Empty sizes give an empty box and avoid a division by zero.
  if (width <= 0 || height <= 0 || area.width <= 0 || area.height <= 0) return {};
  const double scale = std::min(static_cast<double>(area.width) / width, static_cast<double>(area.height) / height);
  const int w = static_cast<int>(width * scale + 0.5);
  const int h = static_cast<int>(height * scale + 0.5);
  return {area.x + (area.width - w) / 2, area.y + (area.height - h) / 2, w, h};
}

std::optional<std::uint32_t> readStampOnScreen(const Screen& screen, const Rect& picture) {
  // The phone draws 20 px blocks on a 720 px wide picture; on screen they are scaled with it.
  const double block = picture.width * static_cast<double>(fakecloud::stampBlockSize(720)) / 720.0;
  if (block < 3) return std::nullopt;
  std::vector<unsigned char> luma(static_cast<std::size_t>(fakecloud::kStampBits));
  const int y = picture.y + static_cast<int>(block / 2);
  std::uint32_t stamp = 0;
  for (int bit = 0; bit < fakecloud::kStampBits; ++bit) {
    // The centre of the block: with blocks of 10 the samples lie 5, 15, 25 and so on from the
    // picture's left edge, all in one row.
    const int x = picture.x + static_cast<int>(block * bit + block / 2);
    if (x < 0 || y < 0 || x >= screen.width || y >= screen.height) return std::nullopt;
    int sum = 0;
    int count = 0;
    // The inner part of the block: its edges suffer most from coding and scaling.
    const int reach = std::max(1, static_cast<int>(block / 5));
    // Averages a small square around the centre. A block of 10 gives a reach of 2, so 5 by 5 = 25
    // pixels are taken.
    for (int dy = -reach; dy <= reach; ++dy) {
      for (int dx = -reach; dx <= reach; ++dx) {
        const int px = std::clamp(x + dx, 0, screen.width - 1);
        const int py = std::clamp(y + dy, 0, screen.height - 1);
        const unsigned char* p = screen.at(px, py);
        sum += (p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000;
        ++count;
      }
    }
    const int mean = sum / count;
    // Up to 80 is a dark block and from 170 a light one. A grey between them belongs to no bit,
    // and one such block drops the whole stamp, since a guessed bit would give a wrong number.
    if (mean > 80 && mean < 170) return std::nullopt;
    // The leftmost block is the highest bit: light, dark, light reads as binary 101, which is 5.
    stamp = (stamp << 1U) | (mean >= 170 ? 1U : 0U);
  }
  return stamp;
}

}  // namespace zelvo::e2e
