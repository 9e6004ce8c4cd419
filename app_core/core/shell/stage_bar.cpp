#include "core/shell/stage_bar.h"

#include "core/theme/app_colors.h"

namespace zelvo::shell {

StageDot stageDot(const models::CloudPhone& phone) {
  // A record from the stored copy says nothing about the phone until the service confirms it.
  if (phone.fromSnapshot) return {.color = theme::AppColors::textMuted(), .pulse = false, .label = "Checking"};
  return {.color = phone.status.color(),
          .pulse = phone.status.isTransitional(),
          .label = std::string(phone.status.label())};
}

std::string stageFacts(const models::CloudPhone& phone) {
  std::string line = "  ";
  if (!phone.model.empty()) line += phone.model + " · ";
  line += phone.code + " · " + phone.android;
  return line;
}

}  // namespace zelvo::shell
