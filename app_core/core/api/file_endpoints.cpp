// A phone's shared storage: listing, transfers, changes, and installing apps.
#include <chrono>
#include <map>
#include <utility>

#include "core/api/api_core.h"
#include "core/api/clients/bytes_client.h"
#include "core/api/clients/files_client.h"
#include "core/api/path_segment.h"

namespace zelvo::api {
namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// The service finishes the whole operation on the phone before it answers.
constexpr auto kManyPathsLimit = std::chrono::seconds(310);

// `rest` has to bring its own leading slash: "/rename" ends up as ".../files/rename", and the
// default leaves ".../files", which listing and uploading use. Only the phone id goes through
// pathSegment, so `rest` must be fixed text; file paths travel in the query or the body instead.
std::string filesPath(const std::string& phoneId, std::string_view rest = {}) {
  return "/v1/devices/" + pathSegment(phoneId) + "/files" + std::string(rest);
}

// A key from the caller is sent as it is, so repeating a call with the same key repeats that key.
// Without one, each call gets a new key.
RequestOptions change(OrderedJson body, std::optional<std::string> key) {
  RequestOptions options;
  options.body = std::move(body);
  options.idempotencyKey = key ? std::move(*key) : ApiCore::newIdempotencyKey();
  return options;
}

RequestOptions changeOfMany(OrderedJson body, std::optional<std::string> key) {
  RequestOptions options = change(std::move(body), std::move(key));
  // Single-path changes, renameFile and makeFolder, skip this line and keep the default limit of
  // RequestOptions.
  options.limit = kManyPathsLimit;
  return options;
}

// Takes both answer shapes: {"entry": {...}} yields the inner object, and anything else, such as a
// bare {"path": ...} or an "entry" that is null, is handed over whole.
ApiFileEntry entryOf(Json answer) {
  auto entry = answer.find("entry");
  // Round brackets matter: with braces, nlohmann::json could wrap the copy in a one-element array.
  if (entry != answer.end() && entry->is_object()) return ApiFileEntry(Json(*entry));
  return ApiFileEntry(std::move(answer));
}

}  // namespace

Task<std::vector<ApiFileEntry>> FilesClient::listFiles(std::string phoneId, std::string folder) {
  RequestOptions options;
  options.query["path"] = folder;
  JsonReader answer(co_await core_.request("GET", filesPath(phoneId), options));
  co_return answer.readEachView<ApiFileEntry>("entries");
}

Task<Bytes> FilesClient::downloadFile(std::string phoneId, std::string path, std::shared_ptr<TransferControl> control) {
  // The sink and the query live in the coroutine frame, so they stay valid while the download is
  // suspended. If it throws, take() is not reached and the caller gets no partial bytes.
  MemorySink sink;
  std::map<std::string, std::string> query{{"path", path}};
  co_await bytes_.download(filesPath(phoneId, "/content"), query, std::move(control), sink);
  co_return sink.take();
}

Task<std::int64_t> FilesClient::downloadFile(std::string phoneId, std::string path,
                                             std::shared_ptr<TransferControl> control,
                                             std::filesystem::path destination) {
  // Same request as the in-memory overload, but the bytes go to the sink's file and the caller
  // gets their count.
  FileSink sink(std::move(destination));
  std::map<std::string, std::string> query{{"path", path}};
  co_await bytes_.download(filesPath(phoneId, "/content"), query, std::move(control), sink);
  co_return sink.written();
}

Task<ApiFileRecord> FilesClient::uploadFile(std::string phoneId, std::shared_ptr<TransferControl> control,
                                            std::string destinationPath, UploadSource source) {
  BytesClient::UploadOptions options;
  options.control = std::move(control);
  options.fields = {{"path", destinationPath}};
  // Read before `source` is moved into the upload, because the fallback record below still needs
  // it.
  const std::int64_t size = source.sizeBytes;
  Json answer = co_await bytes_.upload(filesPath(phoneId), "file", std::move(source), std::move(options));
  auto file = answer.find("file");
  if (file != answer.end() && file->is_object()) co_return ApiFileRecord(Json(*file));
  // The caller shows the new file at once, from what was sent.
  co_return ApiFileRecord(Json{{"path", destinationPath}, {"size_bytes", size}});
}

Task<ApiFileEntry> FilesClient::renameFile(std::string phoneId, std::string path, std::string newName,
                                           std::optional<std::string> idempotencyKey) {
  // The new name travels beside the full old path; the two are not joined here.
  RequestOptions options = change({{"path", path}, {"name", newName}}, std::move(idempotencyKey));
  co_return entryOf(co_await core_.request("POST", filesPath(phoneId, "/rename"), options));
}

Task<ApiFileEntry> FilesClient::makeFolder(std::string phoneId, std::string path,
                                           std::optional<std::string> idempotencyKey) {
  RequestOptions options = change({{"path", path}}, std::move(idempotencyKey));
  co_return entryOf(co_await core_.request("POST", filesPath(phoneId, "/mkdir"), options));
}

Task<ApiFileOpResult> FilesClient::deleteFiles(std::string phoneId, std::vector<std::string> paths,
                                               std::optional<std::string> idempotencyKey) {
  // The vector becomes one JSON array, so a single request covers all paths. An empty vector is
  // still sent, as "paths": [].
  RequestOptions options = changeOfMany({{"paths", paths}}, std::move(idempotencyKey));
  co_return ApiFileOpResult(co_await core_.request("POST", filesPath(phoneId, "/delete"), options));
}

Task<ApiFileOpResult> FilesClient::copyFiles(std::string phoneId, std::vector<std::string> paths,
                                             std::string destinationFolder, std::optional<std::string> idempotencyKey) {
  // One destination folder serves all paths. moveFiles sends the same body and differs only in its
  // route.
  RequestOptions options = changeOfMany({{"paths", paths}, {"to", destinationFolder}}, std::move(idempotencyKey));
  co_return ApiFileOpResult(co_await core_.request("POST", filesPath(phoneId, "/copy"), options));
}

Task<ApiFileOpResult> FilesClient::moveFiles(std::string phoneId, std::vector<std::string> paths,
                                             std::string destinationFolder, std::optional<std::string> idempotencyKey) {
  RequestOptions options = changeOfMany({{"paths", paths}, {"to", destinationFolder}}, std::move(idempotencyKey));
  co_return ApiFileOpResult(co_await core_.request("POST", filesPath(phoneId, "/move"), options));
}

Task<Json> FilesClient::installApk(std::string phoneId, std::shared_ptr<TransferControl> control, UploadSource source) {
  BytesClient::UploadOptions options;
  options.control = std::move(control);
  // Goes to "/apks", beside "/files" rather than under it, so filesPath does not fit. No extra
  // fields are sent, and the service's answer is returned unparsed.
  co_return co_await bytes_.upload("/v1/devices/" + pathSegment(phoneId) + "/apks", "apk", std::move(source),
                                   std::move(options));
}

}  // namespace zelvo::api
