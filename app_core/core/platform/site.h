#pragma once

#include <string>
#include <string_view>

namespace zelvo {

// Addresses on the service's public web site.
class Site {
 public:
  Site() = delete;

  static constexpr std::string_view kDomain = "zelvo.cloud";
  static constexpr std::string_view kOrigin = "https://zelvo.cloud";
  // The web site of the app's maker, named at the foot of the account page.
  static constexpr std::string_view kMakerName = "Quillora";
  static constexpr std::string_view kMakerOrigin = "https://quillora.com";

  // The slug goes in as given: callers pass slugs the service handed out.
  static std::string newsPost(std::string_view slug);
  static std::string kbArticle(std::string_view slug);
};

}  // namespace zelvo
