#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zelvo {

// One phone handed from the main window to a viewer-window process: the first "open" line of its standard input.
struct ViewerHandoff {
  std::string deviceId;
  std::optional<std::string> title;
  std::string baseUrl;
  std::string accessToken;  // kept in memory only, never logged
  std::optional<std::string> theme;
  int cascade = 0;
  bool earlySession = false;
  std::optional<std::string> warmUrl;
  std::optional<nlohmann::json> phone;
  std::vector<std::string> noPreconnect;
  std::vector<nlohmann::json> iceServers;

  // Absent and null keys take their defaults; list elements of another type are skipped. A key of another type
  // throws std::invalid_argument naming the key.
  static ViewerHandoff fromJson(const nlohmann::json& message);
  // The "open" line: optional keys only when set, the lists only when not empty.
  nlohmann::ordered_json toJson() const;
};

}  // namespace zelvo
