// fakecloud: the local double of the service for the README's run command, end-to-end tests and benchmarks.
// Serves the HTTP API, the realtime socket and the stream gateway with its phones on 127.0.0.1 until it is sent SIGINT or SIGTERM.
#include "cloud/fake_cloud.h"
#include "cloud/published_update.h"
#include "cloud/probe_site.h"
#include "cloud/seed.h"
#include "gateway/gateway_server.h"
#include "gateway/phone_relay.h"

#include <glib-unix.h>
#include <gst/gst.h>
#include <glib/gstdio.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

void usage() {
  std::fprintf(
      stderr,
      "usage: fakecloud [--env-file FILE] [--port N] [--page-size N] [--phones N] [--phones-at-rest] [--phone-relay]\n"
      "                 [--input-log FILE] [--incidents FILE] [--release JSON] [--open-log FILE] [--screen-ahead ID]\n"
      "                 [--publish-update VERSION] [--bad-checksum] [--probe-delay CODE=MS] [--probe-withheld CODE]\n"
      "                 [--quiet]\n"
      "  --env-file FILE  write ZELVO_API_ORIGIN, ZELVO_REALTIME_URL and the ZELVO_GOOGLE_* settings to FILE\n"
      "                   once listening\n"
      "  --phones N       the demo account gets N more phones in mixed states\n"
      "  --phones-at-rest the demo's starting phone is running, so nothing in the phone list turns\n"
      "  --phone-relay    viewers' offers go to an outside phone on ws://127.0.0.1:PORT/v1/phone-relay\n"
      "  --input-log FILE append each message the phones receive on \"input\" to FILE, one JSON line each\n"
      "  --incidents FILE answer GET /v1/news/live with FILE's JSON, read again at every request\n"
      "  --release JSON   keys merged into the published release (latest_version, min_version, url, message,\n"
      "                   sha256, size), e.g. '{\"min_version\": \"9.0.0\"}' shows the update gate\n"
      "  --publish-update VERSION  publish VERSION with a small AppImage served at its address, its size and\n"
      "                   SHA-256 published beside it; with --bad-checksum the published SHA-256 is wrong\n"
      "  --open-log FILE  append each step of an open the gateway and its phones see to FILE, one JSON line each\n"
      "                   ({\"device\", \"step\", \"at_us\"}: the monotonic clock in microseconds)\n"
      "  --screen-ahead ID  the phone's screen is captured and encoded from the start, before any viewer\n"
      "  --probe-delay CODE=MS  the region's latency probe answers after MS milliseconds (0: at once)\n"
      "  --probe-withheld CODE  the region's latency probe never answers\n"
      "                   (unless told otherwise us-east's probe answers after 140 ms and ap-northeast's never)\n"
      "SIGUSR1 cuts every open gateway connection once, as a network drop would (in the open log: \"dropped\").\n");
}

// Written to a sibling and renamed, so that a reader polling the file never sees half of it.
bool writeEnvFile(const std::string& path, const zelvo::fakecloud::FakeCloud& cloud) {
  using zelvo::fakecloud::GoogleProvider;
  // The origins come from the running double, so this must be called on a constructed FakeCloud.
  // Each setting is one NAME=value line.
  const std::string text = "ZELVO_API_ORIGIN=" + cloud.origin() + "\nZELVO_REALTIME_URL=" + cloud.realtimeUrl() +
                           "\nZELVO_GOOGLE_AUTH_URL=" + cloud.origin() + std::string(GoogleProvider::kAuthorizationPath) +
                           "\nZELVO_GOOGLE_TOKEN_URL=" + cloud.origin() + std::string(GoogleProvider::kTokenPath) +
                           "\nZELVO_GOOGLE_CLIENT_ID=" + std::string(GoogleProvider::kClientId) +
                           "\nZELVO_GOOGLE_CLIENT_SECRET=" + std::string(GoogleProvider::kClientSecret) + "\n";
  const std::string temporary = path + ".tmp";
  GError* error = nullptr;
  // The rename runs only after a complete write. `error` is set by the write alone, so a null
  // `error` in the branch below means that the rename failed.
  if (!g_file_set_contents(temporary.c_str(), text.c_str(), static_cast<gssize>(text.size()), &error) ||
      g_rename(temporary.c_str(), path.c_str()) != 0) {
    std::fprintf(stderr, "fakecloud: cannot write %s: %s\n", path.c_str(), error ? error->message : "rename failed");
    if (error) g_error_free(error);
    return false;
  }
  return true;
}

// One line per message, {"device": id, "message": the message as received}, flushed at once so that a reader sees
// it as soon as the phone has it.
using LogFile = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// A log of JSON lines appended to `path`; none, said on stderr, when it cannot be opened.
LogFile openLineLog(const std::string& path) {
  // Append mode keeps the lines of earlier runs. A null file is fine for the handle, since
  // unique_ptr does not call its deleter on null.
  LogFile file(std::fopen(path.c_str(), "a"), &std::fclose);
  if (!file) std::fprintf(stderr, "fakecloud: cannot open %s\n", path.c_str());
  return file;
}

// dump() without an indent escapes line breaks inside strings, so each record stays on one line.
// The flush matters because the process keeps running and a reader would otherwise wait for the
// buffer to fill.
void appendLine(std::FILE* log, const nlohmann::json& line) {
  std::fprintf(log, "%s\n", line.dump().c_str());
  std::fflush(log);
}

void appendInput(std::FILE* log, const std::string& deviceId, const std::string& message) {
  // Parsing with exceptions off yields a discarded value for text that is not JSON, and the raw
  // text is then logged as a string. So {"x":1} is nested as an object, while hello becomes
  // "hello".
  nlohmann::json line = {{"device", deviceId}, {"message", nlohmann::json::parse(message, nullptr, false)}};
  if (line["message"].is_discarded()) line["message"] = message;
  appendLine(log, line);
}

// Runs from the main loop, not in signal context. Removing the source makes it fire once per
// signal registered.
gboolean quit(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

}  // namespace

// Returns 2 for a command line it cannot use, 1 when starting up or writing a file fails, and 0
// after a signal ended the main loop.
int main(int argc, char** argv) {
  // Comes before the option loop because gst_init takes GStreamer's own options out of argv; left
  // in, they would end in the usage text.
  gst_init(&argc, &argv);
  std::string envFile;
  zelvo::fakecloud::FakeCloud::Options options;
  int pageSize = 0;
  int morePhones = 0;
  bool quiet = false;
  bool phoneRelay = false;
  bool phonesAtRest = false;
  std::string inputLog;
  std::string openLog;
  std::vector<std::string> screensAhead;
  std::string incidents;
  std::string release;
  std::string update;
  bool badChecksum = false;
  // The store's latency readouts show a graded time, a time still being measured and no answer.
  std::map<std::string, long> probeDelays{{"us-east", 140}, {"ap-northeast", -1}};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that needs a value but stands last matches no branch that checks this, so it falls
    // through to the usage text and exit code 2.
    const bool hasValue = i + 1 < argc;
    if (arg == "--env-file" && hasValue) {
      envFile = argv[++i];
    } else if (arg == "--port" && hasValue) {
      options.port = static_cast<uint16_t>(std::strtoul(argv[++i], nullptr, 10));
    } else if (arg == "--page-size" && hasValue) {
      // Text that is not a number gives 0, and the page size is applied further down only when
      // above 0. The count for --phones works the same way.
      pageSize = std::atoi(argv[++i]);
    } else if (arg == "--phones" && hasValue) {
      morePhones = std::atoi(argv[++i]);
    } else if (arg == "--phones-at-rest") {
      phonesAtRest = true;
    } else if (arg == "--phone-relay") {
      phoneRelay = true;
    } else if (arg == "--input-log" && hasValue) {
      inputLog = argv[++i];
    } else if (arg == "--open-log" && hasValue) {
      openLog = argv[++i];
    } else if (arg == "--screen-ahead" && hasValue) {
      // Repeating this option adds another phone, whereas a repeated single-value option such as
      // --port keeps its last value.
      screensAhead.emplace_back(argv[++i]);
    } else if (arg == "--incidents" && hasValue) {
      incidents = argv[++i];
    } else if (arg == "--release" && hasValue) {
      release = argv[++i];
    } else if (arg == "--publish-update" && hasValue) {
      update = argv[++i];
    } else if (arg == "--bad-checksum") {
      badChecksum = true;
    } else if (arg == "--probe-delay" && hasValue) {
      const std::string value = argv[++i];
      const std::size_t equals = value.find('=');
      // Both a missing "=" and an empty region code are refused: "=50" has its "=" at position 0.
      if (equals == std::string::npos || equals == 0) {
        usage();
        return 2;
      }
      // "us-east=250" splits at position 7 into the code us-east and 250 ms, replacing the default
      // of 140. Negative times are raised to 0 because -1 is the mark for a probe that never
      // answers.
      probeDelays[value.substr(0, equals)] = std::max(0L, std::strtol(value.c_str() + equals + 1, nullptr, 10));
    } else if (arg == "--probe-withheld" && hasValue) {
      probeDelays[argv[++i]] = -1;
    } else if (arg == "--quiet") {
      quiet = true;
    } else {
      usage();
      return 2;
    }
  }

  try {
    // Declaration order matters from here on: locals are destroyed in reverse, so the gateway goes
    // before the relay and the cloud, whose server and tickets it uses.
    zelvo::fakecloud::FakeCloud cloud(options);
    // Made before the gateway, which tells it of viewers that are gone until its last connection ends.
    std::unique_ptr<zelvo::fakecloud::PhoneRelay> relay;
    if (phoneRelay) relay = std::make_unique<zelvo::fakecloud::PhoneRelay>(cloud.server());
    zelvo::fakecloud::GatewayServer gateway(cloud.server(),
                                            [&cloud](std::string_view ticket) { return cloud.deviceForTicket(ticket); });
    if (pageSize > 0) cloud.phones().setPageSize(pageSize);
    if (morePhones > 0) zelvo::fakecloud::seedMorePhones(cloud.phones(), morePhones);
    if (phonesAtRest) zelvo::fakecloud::bringDemoPhonesToRest(cloud.phones());
    // Defaults and command-line settings are already merged here. Negative withholds the answer, a
    // positive value delays it, and 0 makes neither call, so "us-east=0" cancels the default
    // delay.
    for (const auto& [code, delay] : probeDelays) {
      if (delay < 0) zelvo::fakecloud::withholdProbe(cloud, code);
      else if (delay > 0) zelvo::fakecloud::slowProbe(cloud, code, std::chrono::milliseconds(delay));
    }
    if (!release.empty()) {
      const nlohmann::json keys = nlohmann::json::parse(release, nullptr, false);
      // A syntax error gives a discarded value, which is no object either, so broken JSON and
      // valid JSON of another kind such as [1] get the same message.
      if (!keys.is_object()) {
        std::fprintf(stderr, "fakecloud: --release takes a JSON object\n");
        return 2;
      }
      // The double's own release with these keys over it.
      nlohmann::json published = {{"version", "1.13.39"}, {"url", ""}, {"notes", ""}};
      // Keys given replace those of the same name and new ones are added: {"min_version": "9.0.0"}
      // leaves version at 1.13.39 and adds min_version.
      published.update(keys);
      cloud.script("GET", "/v1/app/release", zelvo::fakecloud::Answer::json({{"release", published}}));
    }
    // --bad-checksum is read only here, so it has no effect without --publish-update.
    if (!update.empty()) {
      zelvo::fakecloud::publishUpdate(cloud, {.version = update, .wrongChecksum = badChecksum});
    }
    if (!incidents.empty()) {
      // The live incidents as the file says now: edit it while the double runs to script the status answer.
      cloud.script("GET", "/v1/news/live", [incidents](const zelvo::fakecloud::Request&) {
        // The handler holds its own copy of the path and reads the file anew at each call. A
        // failed read allocates nothing, so that path has nothing to free.
        gchar* text = nullptr;
        gsize size = 0;
        if (!g_file_get_contents(incidents.c_str(), &text, &size, nullptr)) {
          return zelvo::fakecloud::Answer::error(500, "unknown", "The incidents file cannot be read.");
        }
        // The text is copied into a string and parsed before g_free releases it. Any valid JSON is
        // passed on as it is, without a check of its shape.
        nlohmann::json body = nlohmann::json::parse(std::string(text, size), nullptr, false);
        g_free(text);
        if (body.is_discarded()) return zelvo::fakecloud::Answer::error(500, "unknown", "The incidents file is not JSON.");
        return zelvo::fakecloud::Answer::json(std::move(body));
      });
    }
    // Owns the log for the rest of the run. The callback below borrows the bare FILE pointer, so
    // this handle must stay alive while the main loop can deliver input.
    LogFile inputFile(nullptr, &std::fclose);
    if (!inputLog.empty()) {
      inputFile = openLineLog(inputLog);
      if (!inputFile) return 1;
      gateway.script().onInput = [log = inputFile.get()](const std::string& device, const std::string& message) {
        appendInput(log, device, message);
      };
    }
    LogFile openFile(nullptr, &std::fclose);
    if (!openLog.empty()) {
      openFile = openLineLog(openLog);
      if (!openFile) return 1;
      // Called for the steps the gateway reports and also by the SIGUSR1 handler below, which adds
      // "dropped". Both need times from the same monotonic clock for the lines to be comparable.
      gateway.script().onOpenStep = [log = openFile.get()](const std::string& device, std::string_view step,
                                                           std::int64_t at) {
        appendLine(log, {{"device", device}, {"step", step}, {"at_us", at}});
      };
    }
    for (const std::string& id : screensAhead) gateway.runScreen(id);
    // --quiet silences the relay's log and the request lines, but the addresses are still printed.
    if (relay) {
      gateway.script().relay = relay.get();
      if (!quiet) relay->onLog = [](const std::string& text) { std::fprintf(stderr, "phone: %s\n", text.c_str()); };
      std::printf("fakecloud: phone relay %s%s\n", cloud.websocketBase().c_str(), relay->kPath);
    }
    if (!quiet) {
      // Method, path and status only: bodies and headers carry passwords and tokens.
      cloud.setObserver([](const zelvo::fakecloud::Request& request, const zelvo::fakecloud::Answer& answer) {
        std::fprintf(stderr, "fakecloud: %s %s -> %s\n", request.method.c_str(), request.path.c_str(),
                     answer.drop ? "dropped" : std::to_string(answer.status).c_str());
      });
    }
    std::printf("fakecloud: API %s\nfakecloud: realtime %s\nfakecloud: region probes %s\nfakecloud: demo account %s\n",
                cloud.origin().c_str(), cloud.realtimeUrl().c_str(), zelvo::fakecloud::probeOrigin(cloud).c_str(),
                std::string(zelvo::fakecloud::kDemoEmail).c_str());
    // stdout is fully buffered when it is a pipe, and the main loop then blocks. Without the flush
    // a program waiting for the addresses would not see them.
    std::fflush(stdout);
    // Written after all the scripting above, so a reader that waits for the file finds the double
    // set up as asked. A failed write ends the run, since that reader would wait in vain.
    if (!envFile.empty() && !writeEnvFile(envFile, cloud)) return 1;

    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    // GLib dispatches these handlers from the main loop, so they may allocate, lock and write
    // logs, which a plain signal handler must not do. Signals are acted on once the loop runs.
    g_unix_signal_add(SIGINT, &quit, loop);
    g_unix_signal_add(SIGTERM, &quit, loop);
    g_unix_signal_add(
        SIGUSR1,
        +[](gpointer data) -> gboolean {
          auto* server = static_cast<zelvo::fakecloud::GatewayServer*>(data);
          for (const auto& peer : server->peers()) {
            // Connections that are already closed are passed over, so they get neither a log line
            // nor a second cut.
            if (!peer->isOpen()) continue;
            // Noted in the open log, so a test sees that the cut reached the program's connection.
            if (const auto& note = server->script().onOpenStep) {
              note(peer->deviceId(), "dropped", g_get_monotonic_time());
            }
            peer->drop();
          }
          // Keeps the source installed, so each later SIGUSR1 can cut the connections open at that
          // time; quit, in contrast, removes its source.
          return G_SOURCE_CONTINUE;
        },
        &gateway);
    // Blocks until quit is called for SIGINT or SIGTERM. After that the locals are torn down on
    // the way out of the try block.
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
