// Confirming the account's e-mail address with a code.
#include "core/state/app_state.h"

namespace zelvo {

// Sends a confirmation code or asks for a new one, and sets emailVerified_ and notifies when the
// service accepts the code or says the address is already verified.
Task<void> AppState::verifyEmail(std::string code) {
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  try {
    co_await api_->verifyEmail(accountEmail_, std::move(code));
  } catch (const api::ApiException& error) {
    if (!error.isAlreadyVerified()) throw;
  }
  // alive is tested first, because the generation is read from a member of the state.
  if (!alive || scope_.generation() != generation || emailVerified_) co_return;
  emailVerified_ = true;
  notifyListeners();
}

Task<void> AppState::resendEmailVerification() {
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  try {
    co_await api_->resendEmailVerification();
    // A sent mail proves nothing about the address, so just the already verified answer goes on to
    // the flag.
    co_return;
  } catch (const api::ApiException& error) {
    if (!error.isAlreadyVerified()) throw;
  }
  if (!alive || scope_.generation() != generation || emailVerified_) co_return;
  emailVerified_ = true;
  notifyListeners();
}

}  // namespace zelvo
