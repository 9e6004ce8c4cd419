#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/util/scoped_connection.h"
#include "core/util/value_notifier.h"

namespace zelvo {

// An absolute address with a host (scheme, host, port, path), and the rules that decide where plain http and our
// credentials may go. Scheme and host are kept in lower case (an IPv6 host without its brackets); the other parts
// stay as written, percent-encoding included.
//
// The class also keeps, process-wide, the address and title of what the window shows: the shell's own page
// underneath, and covers that screens put over it (a settings section, an opened phone). Main loop only.
class WebAddress {
 public:
  // None unless `text` is an absolute address with a non-empty host and no control characters or blanks.
  static std::optional<WebAddress> parse(std::string_view text);

  const std::string& scheme() const { return scheme_; }
  const std::string& host() const { return host_; }
  const std::string& hostAsWritten() const { return hostAsWritten_; }
  // As written; -1 when the address names none.
  int port() const { return port_; }
  // The port, else the scheme's own (443 for https and wss, 80 for http and ws); -1 for other schemes.
  int effectivePort() const;
  const std::string& path() const { return path_; }
  const std::string& query() const { return query_; }

  // `reference` (absolute, or relative to this address, as in a "location" header) as an address.
  std::optional<WebAddress> resolve(std::string_view reference) const;

  // The whole address written back.
  std::string text() const;
  // "host:port" with the effective port: what a connection to it is kept under.
  std::string hostAndPort() const;
  // The same address with another host (written as given, brackets added for IPv6), scheme or path; a new path
  // drops the query and fragment.
  WebAddress withHost(std::string_view host) const;
  WebAddress withScheme(std::string_view scheme) const;
  WebAddress withPath(std::string_view path) const;

  // https or wss.
  bool isSecure() const;
  // http or ws.
  bool isPlain() const;
  // http or https.
  bool isWeb() const;
  // ws or wss.
  bool isSocket() const;

  // The gateway address rule: exactly "localhost", "127.0.0.1" or "::1". Another address of the 127 block, the
  // all-zero address or a name that merely contains "localhost" is not.
  bool isNamedLoopback() const;
  // Reaches this machine without leaving it: "localhost", "::1", or an IPv4 address of 127.0.0.0/8 written as four
  // decimal numbers. A host name that merely starts with "127." is somebody else's.
  bool isThisMachine() const;
  // Secure, or plain to this machine: where plain http or ws may go (service addresses from the environment, the
  // browser).
  bool isSecureOrThisMachine() const;
  // Same scheme, host and effective port.
  bool isSameOrigin(const WebAddress& other) const;
  // Where a client whose API lives at `api` sends its bearer token and device id: the API's own origin, and that
  // only over https or to this machine.
  bool mayCarryCredentialsOf(const WebAddress& api) const;

  bool operator==(const WebAddress&) const = default;

  // ---- The window's page address ----

  struct Page {
    std::string address;
    std::string fullTitle;
    bool operator==(const Page&) const = default;
  };

  // The shell's own page; applied only while nothing covers it.
  static void frame(std::string address, std::string title);
  static void cover(std::string address, std::string title);
  // Replaces the top cover; nothing without one.
  static void swap(std::string address, std::string title);
  // Takes the top cover off; with none left, the shell applies its own page again.
  static void uncover();
  // No covers, address "/" and no title.
  static void reset();

  static const std::optional<Page>& current();
  static std::size_t coverCount();
  // "<title> · Zelvo Cloud", or "Zelvo Cloud" for an empty title; published once per frame.
  static ValueNotifier<std::string>& pageTitle();

  // The shell's hook for when the last cover goes; the shell holds the connection while it lives.
  [[nodiscard]] static ScopedConnection onUncovered(std::function<void()> reapply);

  // Lets the toolkit hold title updates while it builds a frame: the function answers true when a frame is being
  // built and it will run the given callback right after it (never before answering), false to publish at once.
  using FrameDeferral = std::function<bool(std::function<void()> afterFrame)>;
  static void setFrameDeferral(FrameDeferral deferral);

  static std::string fullTitle(std::string_view title);

 private:
  WebAddress() = default;

  std::string scheme_;
  std::string userinfo_;
  std::string host_;
  std::string hostAsWritten_;
  int port_ = -1;
  std::string path_;
  std::string query_;
  std::string fragment_;
  bool hasQuery_ = false;
  bool hasFragment_ = false;
};

}  // namespace zelvo
