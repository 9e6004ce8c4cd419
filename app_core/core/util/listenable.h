#pragma once

#include <sigc++/signal.h>

#include <functional>

#include "core/util/scoped_connection.h"

namespace zelvo {

// A change-notifying object: listeners are told once per change and unsubscribe by dropping their connection.
class Listenable {
 public:
  Listenable() = default;
  Listenable(const Listenable&) = delete;
  Listenable& operator=(const Listenable&) = delete;

  [[nodiscard]] ScopedConnection addListener(std::function<void()> listener) {
    return sigc::connection(changed_.connect(std::move(listener)));
  }

 protected:
  ~Listenable() = default;
  void notifyListeners() { changed_.emit(); }

 private:
  sigc::signal<void()> changed_;
};

}  // namespace zelvo
