/*
 * Keeps each phone's storage as one flat, sorted map from absolute path to node, and splits
 * multipart bodies into their parts. There is no tree: what lies in or below a folder is worked
 * out by comparing path text, so a move or removal works on whole sets of keys. Lookups go through
 * of(), which means that even asking about an unknown phone makes its storage. The parser stands
 * apart and touches none of that state.
 */
#include "cloud/phone_files.h"

namespace zelvo::fakecloud {
namespace {

// The slash test keeps "/sdcard/Downloads" from counting as below "/sdcard/Download"; a folder is
// not below itself either.
bool isBelow(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

std::optional<std::string> quotedParameter(std::string_view header, std::string_view name) {
  const std::string key = std::string(name) + "=\"";
  size_t at = 0;
  for (;;) {
    at = header.find(key, at);
    if (at == std::string_view::npos) return std::nullopt;
    // A whole parameter name, not the end of a longer one ("filename" holds "name").
    if (at == 0 || header[at - 1] == ' ' || header[at - 1] == ';') break;
    // A match inside a longer name is stepped over and the search goes on, so "name" is still
    // found when "filename" comes first.
    at += key.size();
  }
  const size_t start = at + key.size();
  const size_t end = header.find('"', start);
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(header.substr(start, end - start));
}

}  // namespace

std::map<std::string, PhoneFiles::Node>& PhoneFiles::of(const std::string& phoneId) {
  auto [it, made] = phones_.try_emplace(phoneId);
  // Filled only when newly made, so a phone whose files were all removed stays empty.
  if (made) {
    it->second["/sdcard"] = {true, {}};
    it->second["/sdcard/Download"] = {true, {}};
    it->second["/sdcard/Pictures"] = {true, {}};
    it->second["/sdcard/Download/readme.txt"] = {false, "Files on your cloud phone.\n"};
  }
  return it->second;
}

void PhoneFiles::addGenerated(const std::string& phoneId, const std::string& path, std::size_t bytes) {
  of(phoneId)[path] = {false, {}, bytes};
}

std::optional<nlohmann::json> PhoneFiles::entry(const std::string& phoneId, const std::string& path) {
  auto& files = of(phoneId);
  auto it = files.find(path);
  if (it == files.end()) return std::nullopt;
  return nlohmann::json{{"name", nameOf(path)},
                        {"path", path},
                        {"is_dir", it->second.folder},
                        {"size", it->second.generated ? it->second.generated : it->second.content.size()},
                        {"mod_time", "2026-01-01T09:00:00Z"}};
}

std::optional<std::vector<nlohmann::json>> PhoneFiles::children(const std::string& phoneId, const std::string& folder) {
  auto& files = of(phoneId);
  // The root needs no node of its own: it skips the folder check and goes by parentOf alone.
  const std::string base = folder == "/" ? "" : folder;
  if (!base.empty() && (!files.contains(base) || !files[base].folder)) return std::nullopt;
  std::vector<nlohmann::json> out;
  for (const auto& [path, node] : files)
    if (parentOf(path) == (base.empty() ? "/" : base)) out.push_back(*entry(phoneId, path));
  return out;
}

bool PhoneFiles::transfer(const std::string& phoneId, const std::string& from, const std::string& to, bool keepSource) {
  auto& files = of(phoneId);
  if (!files.contains(from) || files.contains(to) || isBelow(to, from)) return false;
  // Collected apart from files, since inserting while walking the map could visit the new keys
  // too. Copying "/sdcard/Download" to "/sdcard/Old" turns its readme into
  // "/sdcard/Old/readme.txt"; for the folder itself the suffix is empty.
  std::map<std::string, Node> moved;
  for (const auto& [path, node] : files)
    if (path == from || isBelow(path, from)) moved[to + path.substr(from.size())] = node;
  if (!keepSource) remove(phoneId, from);
  files.merge(moved);
  return true;
}

bool PhoneFiles::remove(const std::string& phoneId, const std::string& path) {
  auto& files = of(phoneId);
  return std::erase_if(files, [&](const auto& item) { return item.first == path || isBelow(item.first, path); }) > 0;
}

std::string PhoneFiles::parentOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos || slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::string PhoneFiles::nameOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::optional<std::vector<FormPart>> parseMultipart(std::string_view contentType, std::string_view body) {
  const size_t mark = contentType.find("boundary=");
  if (contentType.substr(0, 19) != "multipart/form-data" || mark == std::string_view::npos) return std::nullopt;
  // Everything after "boundary=" is taken as it stands, so the boundary has to be the last
  // parameter and unquoted.
  const std::string delimiter = "--" + std::string(contentType.substr(mark + 9));
  std::vector<FormPart> parts;
  size_t at = 0;
  if (body.substr(0, delimiter.size()) != delimiter) return std::nullopt;
  for (;;) {
    // On each turn at stands on a delimiter. What follows it is either the closing "--" with one
    // line break and nothing more, or a line break and the next part.
    at += delimiter.size();
    if (body.substr(at, 2) == "--") return body.substr(at + 2) == "\r\n" ? std::optional(parts) : std::nullopt;
    if (body.substr(at, 2) != "\r\n") return std::nullopt;
    at += 2;
    const size_t headEnd = body.find("\r\n\r\n", at);
    if (headEnd == std::string_view::npos) return std::nullopt;
    FormPart part;
    std::string_view head = body.substr(at, headEnd - at);
    size_t line = 0;
    while (line <= head.size()) {
      size_t end = head.find("\r\n", line);
      std::string_view text = head.substr(line, end == std::string_view::npos ? std::string_view::npos : end - line);
      if (text.starts_with("Content-Disposition: form-data;")) {
        part.name = quotedParameter(text, "name").value_or("");
        part.filename = quotedParameter(text, "filename");
      } else if (text.starts_with("Content-Type: ")) {
        part.contentType = std::string(text.substr(14));
      }
      if (end == std::string_view::npos) break;
      line = end + 2;
    }
    const size_t dataStart = headEnd + 4;
    // The line break before a delimiter belongs to the delimiter, so it is left out of the data;
    // skipping its two bytes below puts at back on the delimiter.
    const size_t next = body.find("\r\n" + delimiter, dataStart);
    if (next == std::string_view::npos) return std::nullopt;
    part.data = std::string(body.substr(dataStart, next - dataStart));
    parts.push_back(std::move(part));
    at = next + 2;
  }
}

}  // namespace zelvo::fakecloud
