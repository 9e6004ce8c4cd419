#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::fakecloud {

// The shared storage of every phone: absolute paths to folders and files. A phone's storage is made, with a few
// folders and a file, the first time it is touched.
class PhoneFiles {
 public:
  struct Node {
    bool folder = false;
    std::string content;
  };

  // The phone's storage; made on first use.
  std::map<std::string, Node>& of(const std::string& phoneId);

  // The entry's JSON as the service sends it, none when the path is not there.
  std::optional<nlohmann::json> entry(const std::string& phoneId, const std::string& path);
  // The direct children of a folder, none when it is not a folder.
  std::optional<std::vector<nlohmann::json>> children(const std::string& phoneId, const std::string& folder);
  // Moves or copies a path and everything below it to `to`; false when the source is missing or `to` is taken.
  bool transfer(const std::string& phoneId, const std::string& from, const std::string& to, bool keepSource);
  bool remove(const std::string& phoneId, const std::string& path);

  static std::string parentOf(std::string_view path);
  static std::string nameOf(std::string_view path);

 private:
  std::map<std::string, std::map<std::string, Node>> phones_;
};

// One part of a multipart/form-data body.
struct FormPart {
  std::string name;
  std::optional<std::string> filename;
  std::string contentType;
  std::string data;
};
// The parts of a body sent with the given content type; none when it is not well-formed multipart.
std::optional<std::vector<FormPart>> parseMultipart(std::string_view contentType, std::string_view body);

}  // namespace zelvo::fakecloud
