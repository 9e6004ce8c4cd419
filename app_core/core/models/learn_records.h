#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/api/dto/support_views.h"
#include "core/util/time.h"

namespace zelvo::models {

// A news post, incident or notice.
struct NewsPost {
  std::string slug;
  std::optional<std::string> thumbnailLight;
  std::optional<std::string> thumbnailDark;
  std::string kind;
  std::string title;
  std::optional<std::string> summary;
  std::optional<Instant> publishedAt;
  std::optional<std::string> severity;  // an incident's
  std::optional<std::string> state;     // an incident's
  std::optional<Instant> startedAt;

  static NewsPost from(const api::ApiNewsItem& item);

  // Not once an incident is monitored or resolved, nor when it is minor; a post saying neither counts as severe.
  bool isSevere() const;

  bool operator==(const NewsPost&) const = default;
};

// A help article within its category.
struct KbArticle {
  std::string slug;
  std::string title;
  std::string summary;
  std::optional<std::string> thumbnailLight;
  std::optional<std::string> thumbnailDark;

  bool operator==(const KbArticle&) const = default;
};

// A help-centre category with its articles.
struct KbCategory {
  std::string slug;
  std::string title;
  std::string icon;  // empty when none
  std::vector<KbArticle> articles;

  // None without a slug or a title; articles without a slug are dropped. A category may come back with no
  // articles: the app state shows only those that have some.
  static std::optional<KbCategory> fromJson(const nlohmann::json& object);

  bool operator==(const KbCategory&) const = default;
};

// The chat contact of support.
struct SupportWhatsApp {
  static constexpr std::string_view kLinkHost = "wa.me";

  std::string number;   // as the service wrote it, trimmed
  std::string message;  // the prepared first message, trimmed; may be empty

  // None unless the number holds 8 to 15 digits.
  static std::optional<SupportWhatsApp> fromJson(const nlohmann::json& value);
  // "https://wa.me/<digits>", with the message percent-encoded as the "text" query when there is one.
  std::string link() const;

  bool operator==(const SupportWhatsApp&) const = default;
};

}  // namespace zelvo::models
