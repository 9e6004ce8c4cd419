#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/platform/document_types.h"
#include "core/platform/site.h"

namespace zelvo {
namespace {

TEST(SiteTest, PublicAddresses) {
  EXPECT_EQ(Site::newsPost("spring-update"), "https://zelvo.cloud/news/spring-update");
  EXPECT_EQ(Site::kbArticle("share-a-phone"), "https://zelvo.cloud/kb/share-a-phone");
}

TEST(DocumentTypesTest, ByLastExtensionInAnyCase) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"report.pdf", "application/pdf"},
      {"REPORT.PDF", "application/pdf"},
      {"letter.doc", "application/msword"},
      {"letter.Docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {"sheet.xls", "application/vnd.ms-excel"},
      {"sheet.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"logs.tar.zip", "application/zip"},
      {"export.csv", "text/csv"},
      {".txt", "text/plain"},
      {"notes", std::nullopt},
      {"archive.pdf.exe", std::nullopt},
      {"trailing.", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [name, type] : cases) {
    SCOPED_TRACE(name);
    auto found = documentTypeOf(name);
    EXPECT_EQ(found ? std::optional<std::string>(*found) : std::nullopt, type);
  }
}

}  // namespace
}  // namespace zelvo
