#include "core/util/method_channel.h"

namespace zelvo {
namespace {

Task<nlohmann::json> notImplemented(std::string channel, std::string method) {
  throw MethodNotImplemented(channel, method);
  co_return nullptr;
}

// The handler is held by the frame: unregistering it during the call does not pull it from under the call.
Task<nlohmann::json> call(MethodChannels::Handler handler, nlohmann::json arguments) {
  co_return co_await handler(std::move(arguments));
}

Task<nlohmann::json> callSync(MethodChannels::SyncHandler handler, nlohmann::json arguments) {
  co_return handler(arguments);
}

}  // namespace

MethodChannels::MethodChannels() : handlers_(std::make_shared<Table>()) {}

MethodRegistration MethodChannels::serve(const std::string& channel, const std::string& method, Handler handler) {
  auto key = std::make_pair(channel, method);
  if (!handler) throw std::invalid_argument("a method handler is required");
  if (!handlers_->emplace(key, std::move(handler)).second) {
    throw std::logic_error("method already served: " + channel + " " + method);
  }
  return MethodRegistration([weak = std::weak_ptr<Table>(handlers_), key] {
    if (auto table = weak.lock()) table->erase(key);
  });
}

MethodRegistration MethodChannels::serveSync(const std::string& channel, const std::string& method,
                                             SyncHandler handler) {
  if (!handler) throw std::invalid_argument("a method handler is required");
  return serve(channel, method, [handler = std::move(handler)](nlohmann::json arguments) {
    return callSync(handler, std::move(arguments));
  });
}

Task<nlohmann::json> MethodChannels::invoke(const std::string& channel, const std::string& method,
                                            nlohmann::json arguments) const {
  auto found = handlers_->find({channel, method});
  if (found == handlers_->end()) return notImplemented(channel, method);
  return call(found->second, std::move(arguments));
}

bool MethodChannels::isServed(const std::string& channel, const std::string& method) const {
  return handlers_->count({channel, method}) > 0;
}

MethodChannels& methodChannels() {
  static MethodChannels channels;
  return channels;
}

}  // namespace zelvo
