#pragma once

#include <functional>
#include <vector>

#include "core/models/cloud_phone.h"
#include "core/util/scoped_connection.h"

namespace zelvo::models {

// What the phone views outside the list read of the account's phones: the list in its order, whether a record is
// settled enough to act on, whether the session's first load failed, and a notice when any of it changes.
class PhoneListSource {
 public:
  virtual ~PhoneListSource() = default;

  virtual const std::vector<CloudPhone>& phones() const = 0;
  // False while the record is still the stored offline copy or a bare list row, or the catalogue is awaited.
  virtual bool phoneSettled(const CloudPhone& phone) const = 0;
  virtual bool firstLoadFailed() const = 0;
  [[nodiscard]] virtual ScopedConnection onChange(std::function<void()> listener) = 0;
};

}  // namespace zelvo::models
