/*
 * Keeps the handles of viewer windows by phone id and passes closing and theme changes on to each.
 * closeAll calls the close handles but leaves the entries in place; dispose also clears them and
 * then tells the listeners, once.
 */
#include "core/viewer_window/viewer_host.h"

#include <nlohmann/json.hpp>

namespace zelvo {

ViewerHost& ViewerHost::instance() {
  static ViewerHost host;
  return host;
}

std::vector<std::string> ViewerHost::openDeviceIds() const {
  std::vector<std::string> ids;
  for (const auto& [id, child] : children_) ids.push_back(id);
  return ids;
}

bool ViewerHost::isReady(const std::string&) const { return false; }

void ViewerHost::closeAll() {
  spare_.reset();
  for (auto& [id, child] : children_) {
    if (child.close) child.close();
  }
}

void ViewerHost::broadcastTheme(const std::string& theme) {
  nlohmann::ordered_json message;
  message["type"] = "theme";
  message["theme"] = theme;
  // Bytes that are not valid UTF-8 are replaced, where the default handler would throw.
  const std::string line = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  for (auto& [id, child] : children_) {
    // Calling an empty std::function throws, so a child without a writer is skipped.
    if (child.write) child.write(line);
  }
}

void ViewerHost::dispose() {
  if (disposed_) return;
  closeAll();
  children_.clear();
  disposed_ = true;
  notifyListeners();
}

}  // namespace zelvo
