#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace zelvo::api {

// How and why a gateway link ended.
struct GatewayEnd {
  std::optional<int> closeCode;  // none: no close code came, or the end was not a socket close
  std::string closeReason;
  bool silent = false;  // the link's own silence watch ended it
  std::optional<std::string> errorCode;
  std::optional<std::string> errorMessage;

  bool replaced() const;
  bool inUse() const;
  bool maintenance() const;
  bool signedOut() const;
  // Reconnecting cannot help.
  bool isFinal() const { return replaced() || inUse() || signedOut() || maintenance(); }

  // The sentence shown to the user.
  std::string message() const;
  // For log lines: GatewayEnd(4429 "busy" device_in_use silent)
  std::string toString() const;
};

// The link's own failures as its callers see them; `what()` is the text form.
class GatewayError : public std::runtime_error {
 public:
  explicit GatewayError(const std::string& text) : std::runtime_error(text) {}
};

class GatewayEnded : public GatewayError {
 public:
  explicit GatewayEnded(GatewayEnd end) : GatewayError("GatewayEnded(" + end.toString() + ")"), end_(std::move(end)) {}
  const GatewayEnd& end() const { return end_; }

 private:
  GatewayEnd end_;
};

class GatewayTicketExpired : public GatewayError {
 public:
  GatewayTicketExpired() : GatewayError("GatewayTicketExpired: request a fresh session and reconnect") {}
};

// A dial failure whose text named the ticket; it carries the text with every form of the ticket masked.
class GatewayDialFailed : public GatewayError {
 public:
  explicit GatewayDialFailed(const std::string& scrubbed) : GatewayError(scrubbed) {}
};

// Texts of the plain state errors.
inline constexpr const char* kGatewayNoSession = "no session to connect with";
inline constexpr const char* kGatewayDisposed = "gateway disposed";
inline constexpr const char* kGatewayReplaced = "gateway connection replaced";
inline constexpr const char* kGatewayClosed = "gateway connection closed";

}  // namespace zelvo::api
