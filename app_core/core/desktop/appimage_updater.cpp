/*
 * Updates an AppImage in place: a release is downloaded beside the running file, checked, and then
 * put over it. The download goes through a size and SHA-256 check and a look at its ELF header
 * before its path is returned. A record in the local store can carry the file over to a later
 * start, where the same checks run again before it is handed out for installing. Both ends work
 * out the file's name from the version, so the record and the download must agree. Installing
 * renames the file, starts a small shell that waits for this process to end, and then quits.
 */
#include "core/desktop/appimage_updater.h"

#include <gio/gio.h>
#include <libsoup/soup.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "core/api/local_store.h"
#include "core/desktop/app_version.h"
#include "core/platform/site.h"
#include "core/platform/web_address.h"
#include "core/util/ascii_text.h"
#include "core/util/async/gio.h"
#include "core/util/async/gio_streams.h"
#include "core/util/async/soup.h"
#include "core/util/bounded_json.h"
#include "core/util/debug_log.h"
#include "core/util/gptr.h"
#include "core/util/trim.h"

namespace zelvo {
namespace {

// The one record shared by keepForLaunch, which writes it, pendingVersion, which only reads it,
// and takePending, which reads and removes it.
constexpr std::string_view kPendingKey = "pending_update";
// Upper limit of one read, for the download and for hashing, so memory use does not grow with the
// installer's size.
constexpr gsize kChunk = 256 * 1024;
// Waits on the process id, then replaces itself with the new AppImage. The id and the path are its arguments, never
// part of the script text.
constexpr const char* kRestarterScript = R"(while kill -0 "$1" 2>/dev/null; do sleep 0.2; done; exec "$2")";
// Variables the AppImage runtime sets for the running file; the new one sets its own.
constexpr std::array<std::string_view, 4> kRuntimeVariables = {"APPDIR", "APPIMAGE", "ARGV0", "OWD"};

// Far longer than any release's version; the length is checked before anything else looks at the text.
constexpr std::size_t kMaxVersionLength = 64;

bool isVersionDigit(char c) { return c >= '0' && c <= '9'; }

bool isSuffixChar(char c) { return isVersionDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.'; }

// Numbers joined by single dots, then at most one "-" or "+" and a suffix of letters, digits and dots; scanned once
// from left to right.
bool isPlainVersion(std::string_view version) {
  if (version.size() > kMaxVersionLength) return false;
  std::size_t at = 0;
  for (;;) {
    const std::size_t start = at;
    while (at < version.size() && isVersionDigit(version[at])) ++at;
    // At least one digit is needed at the start and after each dot, which refuses "", "1." and
    // "1..2". "1.4.0" leaves the loop at its end, "1.4.0-rc1" at the "-". A slash is accepted
    // nowhere, so the text can become part of a file name.
    if (at == start) return false;
    if (at == version.size() || version[at] != '.') break;
    ++at;
  }
  if (at == version.size()) return true;
  if (version[at] != '-' && version[at] != '+') return false;
  const std::string_view suffix = version.substr(at + 1);
  return !suffix.empty() && std::all_of(suffix.begin(), suffix.end(), isSuffixChar);
}

// Any name other than arm64 counts as x86-64, here and in elfMachineOf, so the file name and the
// header check agree.
std::string appImageArchName(std::string_view arch) { return arch == "arm64" ? "aarch64" : "x86_64"; }

int elfMachineOf(std::string_view arch) { return arch == "arm64" ? 183 : 62; }

// The published digest in lower case; empty unless it is 64 hexadecimal digits.
std::string digestOrEmpty(std::string_view sha256) {
  std::string digest = asciiLower(trimWhitespace(sha256));
  const bool hex = digest.size() == 64 && std::all_of(digest.begin(), digest.end(), [](char c) {
                     return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                   });
  return hex ? digest : std::string();
}

// Errors are dropped because this is clean-up after a failure, and that failure is the one worth
// reporting.
void removeIfThere(const std::filesystem::path& file) {
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
}

// Lower case on purpose: verify compares the result as text with a digest it has put in lower
// case. The byte 0xA7 becomes "a7".
std::string hexOf(const guint8* bytes, gsize length) {
  std::string out;
  out.reserve(length * 2);
  for (gsize i = 0; i < length; ++i) {
    out += "0123456789abcdef"[bytes[i] >> 4];
    out += "0123456789abcdef"[bytes[i] & 15];
  }
  return out;
}

// GIO does not copy the buffer, so the caller must keep the data alive until this task ends;
// fetchInto does so by holding its chunk across the wait.
Task<void> writeAll(GOutputStream* stream, const void* data, gsize size) {
  co_await gioAsync(
      [&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer userData) {
        g_output_stream_write_all_async(stream, data, size, G_PRIORITY_DEFAULT, cancellable, callback, userData);
      },
      [&](GAsyncResult* result, GError** error) { g_output_stream_write_all_finish(stream, result, nullptr, error); });
}

Task<void> closeOutput(GOutputStream* stream) {
  co_await gioAsync(
      [&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
        g_output_stream_close_async(stream, G_PRIORITY_DEFAULT, cancellable, callback, data);
      },
      [&](GAsyncResult* result, GError** error) { g_output_stream_close_finish(stream, result, error); });
}

Task<GPtr<GFileOutputStream>> openTruncated(GFile* file) {
  co_return co_await gioAsync(
      [&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
        // The flag makes GIO replace whatever stands at the path instead of following a link there
        // or keeping old permissions. No backup is made and no earlier entity tag is checked.
        g_file_replace_async(file, nullptr, FALSE, G_FILE_CREATE_REPLACE_DESTINATION, G_PRIORITY_DEFAULT, cancellable,
                             callback, data);
      },
      [&](GAsyncResult* result, GError** error) {
        return GPtr<GFileOutputStream>(g_file_replace_finish(file, result, error));
      });
}

Task<GPtr<GFileInputStream>> openForReading(GFile* file) {
  co_return co_await gioAsync(
      [&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
        g_file_read_async(file, G_PRIORITY_DEFAULT, cancellable, callback, data);
      },
      [&](GAsyncResult* result, GError** error) {
        return GPtr<GFileInputStream>(g_file_read_finish(file, result, error));
      });
}

// Streams the answer to a GET of `address` into `target` (truncated first), reporting progress against `size`, or
// against the answer's length when no size was published.
Task<void> fetchInto(SoupSession* session, const std::string& address, const std::filesystem::path& target,
                     std::optional<std::int64_t> size, const std::function<void(double)>& onProgress) {
  GPtr<SoupMessage> message(soup_message_new("GET", address.c_str()));
  if (!message) throw std::runtime_error("the download address cannot be read");
  GPtr<GInputStream> body = co_await soupSend(session, message.get());
  const guint status = soup_message_get_status(message.get());
  if (status != SOUP_STATUS_OK) throw std::runtime_error("the download answered " + std::to_string(status));

  std::optional<std::int64_t> total = size;
  SoupMessageHeaders* headers = soup_message_get_response_headers(message.get());
  // The header's length is used only when the body is framed by it; with another encoding the
  // total stays unknown and no progress is reported.
  if (!total && soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH) {
    total = soup_message_headers_get_content_length(headers);
  }

  GPtr<GFile> file(g_file_new_for_path(target.c_str()));
  GPtr<GFileOutputStream> out = co_await openTruncated(file.get());
  auto* stream = G_OUTPUT_STREAM(out.get());
  std::int64_t received = 0;
  for (;;) {
    GPtr<GBytes> chunk = co_await readChunk(body.get(), kChunk);
    gsize length = 0;
    const void* data = g_bytes_get_data(chunk.get(), &length);
    // An empty chunk marks the end of the body.
    if (length == 0) break;
    co_await writeAll(stream, data, length);
    received += static_cast<std::int64_t>(length);
    // A total below 1 would make the division meaningless, so it gives no reports. With a total of
    // 1000 bytes, 250 received report 0.25; a body longer than the total stays at 1.0.
    if (total && *total >= 1 && onProgress) {
      onProgress(std::clamp(static_cast<double>(received) / static_cast<double>(*total), 0.0, 1.0));
    }
  }
  // Closing can still fail, and when an older file is replaced it is the moment GIO moves the new
  // content to the target name. It must therefore finish before the file is verified.
  co_await closeOutput(stream);
}

}  // namespace

// Empty options are filled in from the running process. The store is chosen from options_, since
// the parameter has already been moved from, so options_ has to be declared before store_.
AppImageUpdater::AppImageUpdater(Options options)
    : options_(std::move(options)), store_(options_.localStore ? *options_.localStore : api::LocalStore::forHost()) {
  if (options_.webDomain.empty()) options_.webDomain = std::string(Site::kDomain);
  options_.webDomain = asciiLower(options_.webDomain);
  if (options_.arch.empty()) options_.arch = archFromVersion(runtimeVersion());
  if (options_.ownVersion.empty()) options_.ownVersion = std::string(AppVersion::current());
  // The process the restarter waits for; 0 stands for this one.
  if (options_.pid == 0) options_.pid = ::getpid();
}

// The AppImage runtime puts the path of the running file in this variable. An unset or blank value
// means the program was started some other way, and forThisProcess then gives the updater that
// does nothing.
std::optional<std::filesystem::path> AppImageUpdater::runningAppImage() {
  const char* value = std::getenv("APPIMAGE");
  const std::string path(trimWhitespace(value ? value : ""));
  if (path.empty()) return std::nullopt;
  return std::filesystem::path(path);
}

std::shared_ptr<DesktopUpdater> AppImageUpdater::forThisProcess() {
  std::optional<std::filesystem::path> appImage = runningAppImage();
  if (!appImage) return std::make_shared<NoDesktopUpdater>();
  return std::make_shared<AppImageUpdater>(Options{.appImage = *appImage});
}

// Judges the address alone, before anything is fetched: scheme, host, file ending and processor
// name must all fit. It makes no request, so what the file really holds is left to verify and
// checkArch.
bool AppImageUpdater::canInstall(const std::string& address) const {
  if (options_.appImage.empty()) return false;
  const std::optional<WebAddress> parsed = WebAddress::parse(address);
  if (!parsed) return false;
  // Plain http only when the web domain itself is this machine (the local double).
  const std::optional<WebAddress> domain = WebAddress::parse("http://" + options_.webDomain + "/");
  const bool plainAllowed = domain && domain->isThisMachine();
  if (parsed->scheme() != "https" && !(plainAllowed && parsed->scheme() == "http")) return false;
  const std::string& host = parsed->host();
  // The dot in front of the domain matters: without it a foreign host whose name merely ends in
  // the same letters would pass as a subdomain.
  if (host != options_.webDomain && !host.ends_with("." + options_.webDomain)) return false;
  const std::string path = asciiLower(parsed->path());
  if (!path.ends_with(".appimage")) return false;
  // Only the other processor's name rules a file out: on x64, "app-aarch64.AppImage" is refused,
  // while a name without a processor passes and its header decides after the download.
  const std::string other = appImageArchName(options_.arch == "arm64" ? "x64" : "arm64");
  return path.find("-" + other + ".") == std::string::npos && path.find("_" + other + ".") == std::string::npos;
}

// Gives the same path each time for the same version, processor and AppImage, which lets
// takePending recognise a file an earlier run downloaded. Version 1.4.0 on x64 gives
// ".ZelvoCloud-1.4.0-x86_64.AppImage.download". It lies in the AppImage's own folder so that the
// rename in run stays within one folder.
std::optional<std::filesystem::path> AppImageUpdater::downloadTarget(std::string_view version) const {
  if (options_.appImage.empty() || !isPlainVersion(version)) return std::nullopt;
  const std::string name = ".ZelvoCloud-" + std::string(version) + "-" + appImageArchName(options_.arch) +
                           ".AppImage.download";
  const std::filesystem::path folder = options_.appImage.parent_path();
  std::filesystem::path target = folder / name;
  // A second guard behind isPlainVersion: the joined path must still be exactly this name in
  // exactly this folder.
  if (target.filename() != name || target.parent_path() != folder) return std::nullopt;
  return target;
}

Task<std::filesystem::path> AppImageUpdater::download(std::string address, std::function<void(double)> onProgress,
                                                      std::string sha256, std::int64_t size, std::string version) {
  // The optional selects the other overload; passing the plain integer on would call this method
  // again without end.
  const std::optional<std::int64_t> published = size;
  return download(std::move(address), std::move(onProgress), std::move(sha256), published, std::move(version));
}

Task<std::filesystem::path> AppImageUpdater::download(std::string address, std::function<void(double)> onProgress,
                                                      std::string sha256, std::optional<std::int64_t> size,
                                                      std::string version) {
  // Without a digest nothing proves the file is the published one, and it would be made executable.
  const std::string digest = digestOrEmpty(sha256);
  if (digest.empty()) throw std::runtime_error("the release publishes no SHA-256 to check the installer against");
  const std::optional<std::filesystem::path> target = downloadTarget(version);
  if (!target) throw std::runtime_error("the release's version cannot name a download file");

  GPtr<SoupSession> session(soup_session_new());
  try {
    // The order matters: the size and digest can only be checked on the closed file, and the
    // header is read only once the content is known to be the published one.
    co_await fetchInto(session.get(), address, *target, size, onProgress);
    co_await verify(*target, size, digest);
    checkArch(*target, options_.arch);
  } catch (...) {
    // Any failure removes the partial or refused file, so nothing unchecked stays under the
    // download name. The clean-up is synchronous because a coroutine cannot wait inside a catch
    // handler.
    removeIfThere(*target);
    soup_session_abort(session.get());
    throw;
  }
  soup_session_abort(session.get());
  co_return *target;
}

// Throws on the first mismatch and returns quietly otherwise. The size comes first because it is
// cheap and spares hashing a file that was cut short; without a published size only the digest is
// compared.
Task<void> AppImageUpdater::verify(std::filesystem::path file, std::optional<std::int64_t> size,
                                   std::string sha256) {
  if (size) {
    std::error_code error;
    const std::uintmax_t length = std::filesystem::file_size(file, error);
    // The error and the negative size are tested before the cast, since -1 would turn into the
    // very value file_size returns on failure.
    if (error || *size < 0 || length != static_cast<std::uintmax_t>(*size)) {
      throw std::runtime_error("the installer is not the size the server published");
    }
  }
  const std::string published = asciiLower(trimWhitespace(sha256));
  // An empty digest ends the check after the size, so callers that need proof of the content must
  // refuse one beforehand, as download and takePending do.
  if (published.empty()) co_return;
  GPtr<GFile> source(g_file_new_for_path(file.c_str()));
  GPtr<GFileInputStream> in = co_await openForReading(source.get());
  std::unique_ptr<GChecksum, decltype(&g_checksum_free)> checksum(g_checksum_new(G_CHECKSUM_SHA256),
                                                                  &g_checksum_free);
  for (;;) {
    GPtr<GBytes> chunk = co_await readChunk(G_INPUT_STREAM(in.get()), kChunk);
    gsize length = 0;
    const auto* data = static_cast<const guchar*>(g_bytes_get_data(chunk.get(), &length));
    if (length == 0) break;
    g_checksum_update(checksum.get(), data, static_cast<gssize>(length));
  }
  std::array<guint8, 32> raw{};
  // In and out: the buffer's room goes in and the digest's length comes back, 32 bytes for
  // SHA-256, which hexOf turns into 64 digits.
  gsize rawLength = raw.size();
  g_checksum_get_digest(checksum.get(), raw.data(), &rawLength);
  if (hexOf(raw.data(), rawLength) != published) {
    throw std::runtime_error("the installer does not match the checksum the server published");
  }
}

// Reads just the first 20 bytes, enough to reach the processor field at 18 and 19. A file that is
// shorter or cannot be opened fills less than that and is refused as no AppImage.
void AppImageUpdater::checkArch(const std::filesystem::path& file, std::string_view arch) {
  std::array<unsigned char, 20> head{};
  std::ifstream in(file, std::ios::binary);
  in.read(reinterpret_cast<char*>(head.data()), head.size());
  const bool appImage = in.gcount() == static_cast<std::streamsize>(head.size()) && head[0] == 0x7F &&
                        head[1] == 'E' && head[2] == 'L' && head[3] == 'F' && head[8] == 'A' && head[9] == 'I' &&
                        head[10] == 2;
  if (!appImage) throw std::runtime_error("the update is not an AppImage: " + file.string());
  // The field is put together low byte first: 0xB7 and 0x00 give 183, the value expected for
  // arm64.
  const int machine = head[18] | (head[19] << 8);
  if (machine != elfMachineOf(arch)) {
    throw std::runtime_error("the update is not for this computer's processor (" + std::string(arch) +
                             "): " + file.string());
  }
}

// Leaves the update for a later start. The file must be the path download returned for this same
// version, because takePending works the path out again from the version and drops the record when
// the two differ.
Task<void> AppImageUpdater::keepForLaunch(std::filesystem::path file, std::string sha256, std::int64_t size,
                                          std::string version) {
  nlohmann::ordered_json record;
  record["version"] = version;
  record["path"] = file.string();
  // A blank digest is left out, and takePending treats a missing one as a reason to delete the
  // file.
  if (!trimWhitespace(sha256).empty()) record["sha256"] = sha256;
  record["size"] = size;
  co_await store_.write(std::string(kPendingKey), record.dump());
}

// Only looks: the record stays, and neither the file nor its digest is checked. A version reported
// here can therefore still be turned down by takePending.
Task<std::optional<std::string>> AppImageUpdater::pendingVersion() {
  const std::optional<std::string> stored = co_await store_.read(std::string(kPendingKey));
  if (!stored) co_return std::nullopt;
  const nlohmann::json record = parseBoundedJson(*stored);
  if (!record.is_object()) co_return std::nullopt;
  const auto version = record.find("version");
  if (version == record.end() || !version->is_string() || version->get<std::string>().empty()) co_return std::nullopt;
  co_return version->get<std::string>();
}

// Hands out the kept update only if it passes every check again, since the file has been lying on
// disk between two runs. Without an AppImage path it returns before touching the store, so the
// record stays.
Task<std::optional<PendingUpdate>> AppImageUpdater::takePending() {
  if (options_.appImage.empty()) co_return std::nullopt;
  const std::optional<std::string> stored = co_await store_.read(std::string(kPendingKey));
  if (!stored) co_return std::nullopt;
  // Tried once only: the record goes before anything can fail.
  co_await store_.remove(std::string(kPendingKey));

  const nlohmann::json record = parseBoundedJson(*stored);
  if (!record.is_object()) {
    debugLog("update", "the kept update cannot be read: dropped");
    co_return std::nullopt;
  }
  // A missing member or one of another type reads as empty text, which the version, path and
  // digest checks below turn down.
  auto text = [&record](const char* name) {
    const auto member = record.find(name);
    return member != record.end() && member->is_string() ? member->get<std::string>() : std::string();
  };
  const std::string version = text("version");
  const std::string path = text("path");
  // Only our own download file is ever used or deleted; a record naming anything else is dropped as it is.
  const std::optional<std::filesystem::path> target = downloadTarget(version);
  if (!target || path != target->string()) {
    debugLog("update", "the kept update names another file: dropped");
    co_return std::nullopt;
  }
  std::error_code error;
  if (!std::filesystem::exists(*target, error)) co_return std::nullopt;

  // Stays empty when the record has no number here, and verify then goes by the digest alone.
  std::optional<std::int64_t> size;
  if (const auto member = record.find("size"); member != record.end()) {
    if (member->is_number_integer()) size = member->get<std::int64_t>();
    if (member->is_number_float()) size = static_cast<std::int64_t>(std::trunc(member->get<double>()));
  }
  const std::string digest = digestOrEmpty(text("sha256"));
  std::string failure;
  if (digest.empty()) {
    failure = "it has no SHA-256 to check";
  } else if (!AppVersion::isBelow(options_.ownVersion, version)) {
    failure = "it is not newer than this build";
  } else {
    try {
      co_await verify(*target, size, digest);
      checkArch(*target, options_.arch);
      co_return PendingUpdate{*target, version};
    } catch (const std::exception& problem) {
      failure = problem.what();
    }
  }
  debugLog("update", "the kept update " + version + " is not installed (" + failure + ")");
  // Reached only with our own download file, as the path was compared above. With its record gone
  // too, nothing of the refused update is left behind.
  removeIfThere(*target);
  co_return std::nullopt;
}

// Installs a file that download or takePending has already checked; nothing is verified again
// here. The steps must keep their order, as each relies on the one before.
Task<void> AppImageUpdater::run(PendingUpdate update) {
  // Done before the rename, so the AppImage's path does not name a file that cannot be started,
  // and a failure here leaves the installed one untouched.
  if (::chmod(update.file.c_str(), 0755) != 0) {
    throw std::runtime_error("the update could not be made executable: " + update.file.string());
  }
  std::error_code error;
  // Within one folder the rename swaps the file in a single step. The running program goes on
  // using the old file, which it still holds open.
  std::filesystem::rename(update.file, options_.appImage, error);
  if (error) {
    throw std::runtime_error("the update could not replace " + options_.appImage.string() + " (" + error.message() +
                             ")");
  }
  // Comes after the rename, so the restarter can only start the new file, and before quitting,
  // because nothing would be left to launch it afterwards.
  startWhenGone();
  debugLog("update", "installed " + update.version + "; restarting");
  if (options_.quit) {
    options_.quit();
  } else {
    std::exit(0);
  }
  co_return;
}

std::vector<std::string> AppImageUpdater::restarterArguments(pid_t pid, const std::filesystem::path& appImage) {
  // After the script, sh takes the next argument as its own name, $0; the process id thus becomes
  // $1 and the path $2. Both stay separate arguments, so spaces or quotes in the path need no
  // escaping.
  return {"/bin/sh", "-c", kRestarterScript, "zelvo-update", std::to_string(pid), appImage.string()};
}

std::vector<std::string> AppImageUpdater::restarterEnvironment(const std::vector<std::string>& environment) {
  std::vector<std::string> kept;
  for (const std::string& entry : environment) {
    const std::string_view name = std::string_view(entry).substr(0, entry.find('='));
    // Whole names are compared: "APPDIR=/x" is dropped, while "APPDIR_OLD=/x" is kept.
    if (std::find(kRuntimeVariables.begin(), kRuntimeVariables.end(), name) == kRuntimeVariables.end()) {
      kept.push_back(entry);
    }
  }
  return kept;
}

void AppImageUpdater::startWhenGone() const {
  std::vector<std::string> environment;
  // The environment arrives as a copy that g_strfreev releases together with its strings, so the
  // entries are copied into std::string first.
  std::unique_ptr<gchar*, decltype(&g_strfreev)> own(g_get_environ(), &g_strfreev);
  for (gchar** entry = own.get(); entry && *entry; ++entry) environment.emplace_back(*entry);
  const std::vector<std::string> arguments = restarterArguments(options_.pid, options_.appImage);
  const std::vector<std::string> variables = restarterEnvironment(environment);
  std::vector<gchar*> argv;
  // The pointers borrow from the strings in arguments and variables, so both vectors must stay
  // alive and unchanged until the spawn call returns. The cast only satisfies GLib's signature,
  // and each list has to end with a null pointer.
  for (const std::string& argument : arguments) argv.push_back(const_cast<gchar*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<gchar*> envp;
  for (const std::string& variable : variables) envp.push_back(const_cast<gchar*>(variable.c_str()));
  envp.push_back(nullptr);
  GError* failure = nullptr;
  // Without a reaping request GLib starts it through an intermediate child, so it outlives this process.
  if (!g_spawn_async(nullptr, argv.data(), envp.data(), G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &failure)) {
    throwIfGError(failure);
  }
}

}  // namespace zelvo
