// A phone's shared storage and app installs.
#include "cloud/api_routes.h"
#include "cloud/fake_cloud.h"
#include "cloud/route_helpers.h"

namespace zelvo::fakecloud {
namespace {

using Json = nlohmann::json;
using FileHandler = std::function<Answer(const Request&, const std::string& phoneId)>;

// Wraps a handler so that it runs only for a signed-in account that has the phone named in the
// path. The handler gets just the phone id and the file store is asked by that id alone, so this
// lookup is what keeps one account out of another's files. The route template must contain
// "{phone}", because at() throws without it, and the cloud is held by reference, so it has to
// outlive the route.
Responder onPhone(FakeCloud& cloud, FileHandler handle) {
  return signedIn(cloud, [&cloud, handle = std::move(handle)](const Request& request, const std::string& account) {
    if (!cloud.phones().find(account, request.params.at("phone"))) return noSuchPhone();
    return handle(request, request.params.at("phone"));
  });
}

Answer notFound() { return Answer::error(404, "file_not_found", "This file is no longer there."); }

// Accepts a path that starts with "/" and has no "/.." in it. The test works on plain text, so
// "/docs/../a" is refused and so is a name such as "/..notes". An empty path fails before front()
// is called on it.
bool isAbsolute(const std::string& path) {
  return !path.empty() && path.front() == '/' && path.find("/..") == std::string::npos;
}

// Gives the strings of "paths", or nothing as soon as one entry is not a string, so a handler does
// not start on half a list. An empty array is a valid list and leads to an answer with an empty
// "failed".
std::optional<std::vector<std::string>> pathsOf(const Json& body) {
  if (!body.is_object() || !body["paths"].is_array()) return std::nullopt;
  std::vector<std::string> paths;
  for (const Json& path : body["paths"]) {
    if (!path.is_string()) return std::nullopt;
    paths.push_back(path.get<std::string>());
  }
  return paths;
}

// Copy or move: every path into the folder "to"; what cannot go is listed in "failed".
Responder transferRoute(FakeCloud& cloud, bool keepSource) {
  return onPhone(cloud, [&cloud, keepSource](const Request& request, const std::string& phone) {
    const Json body = request.json();
    auto paths = pathsOf(body);
    // A value from pathsOf also proves that the body is an object, which the lookup of "to" relies
    // on, so the two tests must keep this order.
    if (!paths || !body["to"].is_string()) return unreadableBody();
    const std::string to = body["to"].get<std::string>();
    Json failed = Json::array();
    for (const std::string& path : *paths) {
      // The root becomes an empty prefix to avoid a double slash: "/a/b.txt" goes to "/b.txt" when
      // "to" is "/", and to "/docs/b.txt" when it is "/docs".
      const std::string target = (to == "/" ? "" : to) + "/" + PhoneFiles::nameOf(path);
      // A path that fails is noted and the loop goes on, so earlier transfers stay done and the
      // status is 200 even if no path could go.
      if (!cloud.files().transfer(phone, path, target, keepSource))
        failed.push_back({{"path", path}, {"code", "file_not_found"}, {"message", "This file is no longer there."}});
    }
    return Answer::json({{"failed", failed}});
  });
}

}  // namespace

void installFileRoutes(FakeCloud& cloud) {
  cloud.route("GET", "/v1/devices/{phone}/files",
              onPhone(cloud, [&cloud](const Request& request, const std::string& phone) {
                const std::string folder = request.queryValue("path").value_or("/");
                auto entries = cloud.files().children(phone, folder);
                if (!entries) return notFound();
                return Answer::json({{"entries", *entries}});
              }));

  cloud.route("GET", "/v1/devices/{phone}/files/content",
              onPhone(cloud, [&cloud](const Request& request, const std::string& phone) {
                auto& files = cloud.files().of(phone);
                auto file = files.find(request.queryValue("path").value_or(""));
                // Folders share the map with files, so finding the path is not enough: a folder
                // gets the same 404 as a missing path.
                if (file == files.end() || file->second.folder) return notFound();
                Answer answer;
                answer.body = file->second.content;
                answer.generatedBytes = file->second.generated;
                answer.withoutLength = cloud.files().downloadsWithoutLength;
                answer.contentType = "application/octet-stream";
                return answer;
              }));

  cloud.route("POST", "/v1/devices/{phone}/files",
              onPhone(cloud, [&cloud](const Request& request, const std::string& phone) {
                auto parts = parseMultipart(request.header("content-type").value_or(""), request.body);
                if (!parts) return unreadableBody();
                std::string path;
                const FormPart* file = nullptr;
                for (const FormPart& part : *parts) {
                  if (part.name == "path") path = part.data;
                  // A "file" field without a filename is passed over, and of several uploads the
                  // last one wins. The pointer refers into `parts`, which therefore has to live
                  // until the answer is built.
                  if (part.name == "file" && part.filename) file = &part;
                }
                // A form without a "path" field leaves `path` empty, which isAbsolute refuses as
                // well.
                if (!file || !isAbsolute(path))
                  return Answer::error(400, "invalid_path", "This is not a place on the phone.");
                // Assignment replaces whatever was stored at this path, so uploading twice keeps
                // the newer content.
                cloud.files().of(phone)[path] = {false, file->data};
                // The id is derived from the path alone, so the same path gives the same id again
                // within a run. Only 100000 values are possible, so different paths can share one.
                return Answer::json({{"file",
                                      {{"id", "file_" + std::to_string(std::hash<std::string>()(path) % 100000)},
                                       {"path", path},
                                       {"size_bytes", file->data.size()}}}},
                                    201);
              }));

  cloud.route("POST", "/v1/devices/{phone}/files/rename",
              onPhone(cloud, [&cloud](const Request& request, const std::string& phone) {
                const Json body = request.json();
                if (!body.is_object() || !body["path"].is_string() || !body["name"].is_string())
                  return unreadableBody();
                const std::string name = body["name"].get<std::string>();
                // A slash in the name would turn the rename into a move to another folder.
                if (name.empty() || name.find('/') != std::string::npos)
                  return Answer::error(400, "invalid_name", "This name cannot be used.");
                const std::string from = body["path"].get<std::string>();
                const std::string parent = PhoneFiles::parentOf(from);
                // Renaming is a move within the same parent: "/docs/a.txt" with the name "b.txt"
                // becomes "/docs/b.txt", while the parent "/" is dropped so that "/a.txt" becomes
                // "/b.txt" and not "//b.txt".
                const std::string to = (parent == "/" ? "" : parent) + "/" + name;
                if (!cloud.files().transfer(phone, from, to, false)) return notFound();
                return Answer::json({{"entry", *cloud.files().entry(phone, to)}});
              }));

  cloud.route("POST", "/v1/devices/{phone}/files/mkdir",
              onPhone(cloud, [&cloud](const Request& request, const std::string& phone) {
                const Json body = request.json();
                if (!body.is_object() || !body["path"].is_string()) return unreadableBody();
                const std::string path = body["path"].get<std::string>();
                if (!isAbsolute(path)) return Answer::error(400, "invalid_path", "This is not a place on the phone.");
                cloud.files().of(phone)[path] = {true, {}};
                // The entry is read back from the store, so it has to be stored first; the result
                // is dereferenced without a test.
                return Answer::json({{"entry", *cloud.files().entry(phone, path)}});
              }));

  cloud.route("POST", "/v1/devices/{phone}/files/delete",
              onPhone(cloud, [&cloud](const Request& request, const std::string& phone) {
                auto paths = pathsOf(request.json());
                if (!paths) return unreadableBody();
                Json failed = Json::array();
                for (const std::string& path : *paths)
                  if (!cloud.files().remove(phone, path))
                    failed.push_back({{"path", path}, {"code", "file_not_found"}});
                return Answer::json({{"failed", failed}});
              }));

  cloud.route("POST", "/v1/devices/{phone}/files/copy", transferRoute(cloud, true));
  cloud.route("POST", "/v1/devices/{phone}/files/move", transferRoute(cloud, false));

  cloud.route("POST", "/v1/devices/{phone}/apks", onPhone(cloud, [](const Request& request, const std::string&) {
                auto parts = parseMultipart(request.header("content-type").value_or(""), request.body);
                if (!parts) return unreadableBody();
                // The first "apk" upload whose data begins with the ZIP signature "PK" decides the
                // answer; other parts are skipped, and the error follows only when none fits.
                // Nothing is stored on the phone.
                for (const FormPart& part : *parts)
                  if (part.name == "apk" && part.filename && part.data.starts_with("PK"))
                    return Answer::json({{"ok", true}, {"package", "app." + PhoneFiles::nameOf(*part.filename)}});
                return Answer::error(422, "install_failed", "This file is not an app package.");
              }));
}

}  // namespace zelvo::fakecloud
