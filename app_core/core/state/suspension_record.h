#pragma once

#include <optional>
#include <string>

#include "core/api/dto/api_account.h"
#include "core/api/local_store.h"
#include "core/util/async/serial_chain.h"
#include "core/util/async/task.h"

namespace zelvo {

// The suspension of each account on this computer, kept under "support_only" as one JSON object keyed by account
// id, so that the next start shows the support-only screen before the service answers. Writes run one after
// another in the order asked, and a read waits for the writes asked before it. Never fails its callers.
class SuspensionRecord {
 public:
  static constexpr const char* kKey = "support_only";

  explicit SuspensionRecord(api::LocalStore store) : store_(std::move(store)) {}

  // Sets (or, with none, removes) the account's entry; the key goes when no entry is left.
  Future<void> remember(std::string account, std::optional<api::ApiSuspension> suspension);
  // The kept suspension of the account; none for no account, no entry or an unreadable record.
  [[nodiscard]] Task<std::optional<api::ApiSuspension>> recall(std::optional<std::string> account);

 private:
  [[nodiscard]] static Task<void> write(api::LocalStore store, std::string account,
                                        std::optional<api::ApiSuspension> suspension);

  api::LocalStore store_;

  SerialChain writes_{"support only"};
};

}  // namespace zelvo
