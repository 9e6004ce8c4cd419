#pragma once

#include <sigc++/signal.h>

#include <functional>

#include "core/util/scoped_connection.h"

namespace zelvo {

// A broadcast stream of events: every listener hears each event emitted while it listens; an event emitted while
// nobody listens is lost. Once closed it emits nothing more and takes no listener. `EventStream<>` carries no value.
template <typename... Args>
class EventStream {
 public:
  EventStream() = default;
  EventStream(const EventStream&) = delete;
  EventStream& operator=(const EventStream&) = delete;

  [[nodiscard]] ScopedConnection listen(std::function<void(const Args&...)> listener) {
    if (closed_) return {};
    return sigc::connection(signal_.connect(std::move(listener)));
  }
  void emit(const Args&... values) {
    if (!closed_) signal_.emit(values...);
  }
  void close() {
    closed_ = true;
    signal_.clear();
  }
  bool isClosed() const { return closed_; }

 private:
  sigc::signal<void(const Args&...)> signal_;
  bool closed_ = false;
};

}  // namespace zelvo
