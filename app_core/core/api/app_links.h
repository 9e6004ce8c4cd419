#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/util/async/task.h"
#include "core/util/clock.h"
#include "core/util/event_stream.h"
#include "core/util/method_channel.h"

namespace zelvo::api {

// A link as an address: scheme and host in lower case, the port when one is written (the scheme's default too),
// the path's non-empty segments percent-decoded, and the query's parameters decoded.
struct LinkAddress {
  std::string text;
  std::string scheme;
  std::string host;
  std::optional<int> port;
  bool hasUserInfo = false;
  std::vector<std::string> segments;
  std::map<std::string, std::string> query;

  // None when the text is not an absolute address.
  static std::optional<LinkAddress> parse(std::string_view text);
};

enum class TopUpReturn { done, back, cancelled, bank };
enum class CardsReturn { added, cancelled };

struct PhoneLink {
  std::string phoneId;
  bool operator==(const PhoneLink&) const = default;
};
struct DeviceLink {
  std::string deviceId;
  bool operator==(const DeviceLink&) const = default;
};
struct TicketLink {
  std::string ticketId;
  bool operator==(const TicketLink&) const = default;
};
struct WalletLink {
  std::optional<TopUpReturn> topUp;
  std::optional<CardsReturn> cards;
  bool operator==(const WalletLink&) const = default;
};
struct NotificationsLink {
  bool operator==(const NotificationsLink&) const = default;
};
struct SupportLink {
  bool operator==(const SupportLink&) const = default;
};
struct SectionLink {
  std::string section;
  std::map<std::string, std::string> query;
  bool operator==(const SectionLink&) const = default;
};
struct SettingsLink {
  std::string section;
  bool operator==(const SettingsLink&) const = default;
};
struct ShareActionLink {
  std::string shareId;
  bool accept = false;
  bool operator==(const ShareActionLink&) const = default;
};
struct TransferActionLink {
  std::string transferId;
  bool accept = false;
  bool operator==(const TransferActionLink&) const = default;
};
struct SignInRequestLink {
  std::string requestId;
  bool operator==(const SignInRequestLink&) const = default;
};
struct InviteLink {
  std::string code;
  bool operator==(const InviteLink&) const = default;
};

// The place or action a link asks for.
using AppLinkTarget = std::variant<PhoneLink, DeviceLink, TicketLink, WalletLink, NotificationsLink, SupportLink,
                                   SectionLink, SettingsLink, ShareActionLink, TransferActionLink, SignInRequestLink,
                                   InviteLink>;

// Links that open the program ("cloudphone:" or an address on the web site), brought in over the runner's
// "cloudphone/links" channel and turned into targets. Main thread only.
class AppLinks {
 public:
  static constexpr const char* kChannel = "cloudphone/links";

  AppLinks(MethodChannels& channels, Clock& clock);
  AppLinks(const AppLinks&) = delete;
  AppLinks& operator=(const AppLinks&) = delete;

  static AppLinks& instance();

  // The link the program was started with, asked of the runner once; none when there is none, when it is not an
  // address, or when the runner does not answer within 800 ms.
  Task<std::optional<LinkAddress>> initial();
  // Links of later launches.
  EventStream<LinkAddress>& links();

  static std::optional<AppLinkTarget> target(const LinkAddress& address);
  static std::optional<AppLinkTarget> target(std::string_view address);
  // The id of a sign-in request link typed, pasted or scanned; only on the web site's hosts or "cloudphone:".
  static std::optional<std::string> signInRequestId(std::string_view text);

 private:
  void installHandler();

  MethodChannels& channels_;
  Clock& clock_;
  EventStream<LinkAddress> links_;
  MethodRegistration onLink_;
  bool installed_ = false;
};

}  // namespace zelvo::api
