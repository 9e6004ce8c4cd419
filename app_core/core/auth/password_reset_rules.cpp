/*
 * Words the send-again link; a send in progress outranks the cooldown.
 */
#include "core/auth/password_reset_rules.h"

namespace zelvo::auth {

std::string sendAgainLabel(int cooldown, bool busy) {
  if (busy) return "Sending\u2026";
  if (cooldown < 1) return "Send again";
  return "Send again in " + std::to_string(cooldown) + "s";
}

}  // namespace zelvo::auth
