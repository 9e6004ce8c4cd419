#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/time.h"

namespace zelvo::api {

// One page of a listing and the cursor of the next one.
template <class T>
struct Page {
  std::vector<T> items;
  std::optional<std::string> nextCursor;
};

// The kind of a phone reset; its name is its wire text.
enum class ResetMode { soft, factory };
std::string_view wireName(ResetMode mode);

enum class PowerAction { start, stop, restart };
std::string_view wireName(PowerAction action);

// What to change of a phone's stream settings; every part may be absent.
struct StreamSettingsChange {
  bool clearQuality = false;     // back to the service's choice; wins over `quality`
  bool clearResolution = false;  // wins over `width` and `height`
  std::optional<std::int64_t> height;
  std::optional<std::string> quality;
  std::optional<std::int64_t> width;
};

// What a new phone is bought with.
struct NewPhoneOrder {
  std::string plan;
  std::string region;
  std::string androidVersion;
  std::string name;
  std::string term;                  // the term's service identifier
  std::string offer;  // an offer id; when not empty it replaces term and coupon
  std::string coupon;  // sent only when not empty
  bool autoRenew = true;
};

// What proves the user's identity for a sensitive change; a missing or empty part is not sent.
struct IdentityProof {
  std::optional<std::string> password;
  std::optional<std::string> code;
};

// When a share ends: an instant wins over a number of days; neither is a share without an end.
struct ShareEnd {
  std::optional<Instant> at;
  std::optional<std::int64_t> days;
};

// Who receives a share or a phone: the account number, when known, is sent instead of the address.
struct Recipient {
  std::string email;
  std::optional<std::int64_t> accountNumber;
};

// A proxy address as the proxy routes send it.
struct ProxyFields {
  std::string scheme;
  std::string host;
  std::int64_t port = 0;
  std::optional<std::string> username;
  std::optional<std::string> password;
};

// A support ticket to open; `phoneId` and `invoiceId` are sent only when given.
struct NewTicket {
  std::string subject;
  std::string body;
  std::string category;
  std::string severity;
  std::optional<std::string> phoneId;
  std::optional<std::string> invoiceId;
};

}  // namespace zelvo::api
