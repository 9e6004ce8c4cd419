#pragma once

#include <sigc++/connection.h>

#include <utility>

namespace zelvo {

// Owns one subscription and ends it when destroyed, so a subscriber that dies first is never called.
class ScopedConnection {
 public:
  ScopedConnection() = default;
  ScopedConnection(sigc::connection connection) : connection_(std::move(connection)) {}  // NOLINT: implicit on purpose
  ~ScopedConnection() { connection_.disconnect(); }

  ScopedConnection(ScopedConnection&& other) noexcept : connection_(std::exchange(other.connection_, {})) {}
  ScopedConnection& operator=(ScopedConnection&& other) noexcept {
    if (this != &other) {
      connection_.disconnect();
      connection_ = std::exchange(other.connection_, {});
    }
    return *this;
  }
  ScopedConnection(const ScopedConnection&) = delete;
  ScopedConnection& operator=(const ScopedConnection&) = delete;

  void disconnect() { connection_.disconnect(); }
  bool connected() const { return connection_.connected(); }

 private:
  sigc::connection connection_;
};

}  // namespace zelvo
