#pragma once

#include <string>

#include "core/api/dto/notification_views.h"

namespace zelvo::models {

// A legal document the user agrees to ("terms", "refunds", "privacy").
struct LegalDocument {
  std::string key;
  std::string title;
  std::string url;

  // The address as the service gives it; the app state fills an empty one for the keys it knows.
  static LegalDocument from(const api::ApiLegalDocument& document) {
    return {document.key(), document.title(), document.url()};
  }

  bool operator==(const LegalDocument&) const = default;
};

}  // namespace zelvo::models
