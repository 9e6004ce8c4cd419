#pragma once

#include <optional>
#include <string>

#include "core/api/api_exception.h"
#include "core/api/dto/api_account.h"

namespace zelvo::api {

// What the service client tells its owner about the session as a whole. Called on the event loop from inside the
// request that found the condition; none of them may fail. The default of each does nothing.
class SessionCallbacks {
 public:
  virtual ~SessionCallbacks() = default;

  // A refresh was refused and the client signed out, or a borrowed token could not be had.
  virtual void onSessionLost() {}
  // A refresh found the tokens of another account in the token store.
  virtual void onSessionChanged() {}
  virtual void onUpdateRequired(const ApiException& /*error*/) {}
  virtual void onEmailNotVerified() {}
  virtual void onSuspended(const ApiSuspension& /*suspension*/, const std::optional<std::string>& /*accountId*/) {}
  // A refresh answer without a suspension.
  virtual void onArrived(const std::optional<std::string>& /*accountId*/) {}
};

}  // namespace zelvo::api
