/*
 * Turns a sign-in answer that asks for a second factor into a value owning its texts, then picks
 * the sentence above the code field from the methods listed there.
 */
#include "core/api/dto/sign_in_views.h"

#include <algorithm>

namespace zelvo::api {

LoginRequiresTwoFactor LoginRequiresTwoFactor::fromAnswer(const Json& answer) {
  const JsonReader reader(answer);
  std::vector<std::string> methods;
  for (std::string method : reader.readTexts("methods")) methods.push_back(std::move(method));
  if (methods.empty()) methods = {"totp"};
  return {reader.readText("challenge"), std::move(methods)};
}

bool LoginRequiresTwoFactor::hasEmail() const { return std::ranges::find(methods, "email") != methods.end(); }

bool LoginRequiresTwoFactor::hasTotp() const { return std::ranges::find(methods, "totp") != methods.end(); }

std::string LoginRequiresTwoFactor::prompt() const {
  if (hasEmail() && hasTotp()) return "Enter the code from your authenticator app, or the one we emailed you.";
  if (hasEmail()) return "We emailed you a 6-digit code.";
  // Also reached when the list names neither known method, since the fallback in fromAnswer covers
  // an empty list alone.
  return "Enter the 6-digit code from your authenticator app.";
}

}  // namespace zelvo::api
