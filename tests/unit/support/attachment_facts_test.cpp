#include "core/support/attachment_facts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zelvo {
namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes kFactsPng = [] {
  Bytes bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  bytes.resize(64, 0);
  return bytes;
}();
const Bytes kFactsText{'h', 'e', 'l', 'l', 'o'};

TEST(FileBadgeText, ExtensionsOfOneToFourCharactersInUpperCase) {
  const struct {
    const char* name;
    std::optional<std::string> badge;
  } cases[] = {
      {"report.PDF", "PDF"},
      {"report.pdf", "PDF"},
      {"archive.tar.gz", "GZ"},
      {"sheet.xlsx", "XLSX"},
      {"notes", std::nullopt},          // no dot
      {"notes.", std::nullopt},         // nothing after it
      {"picture.abcdef", std::nullopt}, // six letters
      {"plan.numbers", std::nullopt},
      {"données.çsv", "ÇSV"},           // counted in characters, not bytes
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    EXPECT_EQ(fileBadgeText(one.name), one.badge);
  }
}

TEST(AttachmentKind, DocumentOnlyForNonPictureBytesUnderADocumentName) {
  const struct {
    const char* name;
    const Bytes* bytes;
    AttachmentKind kind;
  } cases[] = {
      {"report.pdf", &kFactsText, AttachmentKind::document},
      {"REPORT.PDF", &kFactsText, AttachmentKind::document},
      {"report.pdf", &kFactsPng, AttachmentKind::picture},    // picture bytes under a document's name
      {"What I'm seeing", &kFactsPng, AttachmentKind::picture},  // a screenshot under the caller's note
      {"notes.exe", &kFactsText, AttachmentKind::picture},     // no document type: shown as a picture that fails
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    EXPECT_EQ(attachmentKindOf(one.name, *one.bytes), one.kind);
  }
}

TEST(SavedFileName, KeepsTheLastPartWithoutHiddenCharactersWithinTheByteLimit) {
  const std::string longName = std::string(300, 'a') + ".pdf";
  // 127 two-byte letters then one more: the cut falls between characters.
  std::string accents;
  for (int i = 0; i < 130; ++i) accents += "é";
  const struct {
    std::string shown;
    std::string saved;
  } cases[] = {
      {"report.pdf", "report.pdf"},
      {"../../etc/passwd", "passwd"},
      {"C:\\Users\\x\\invoice.pdf", "invoice.pdf"},
      {"inv\u202Efdp.exe", "invfdp.exe"},           // a right-to-left override hides the true extension
      {"line\nbreak\t.pdf", "linebreak.pdf"},
      {"bell\x07.txt", "bell.txt"},
      {std::string("bad\xff\xfe.txt"), "bad.txt"},   // stray bytes
      {"..", "attachment"},
      {"folder/", "attachment"},
      {"\u2066\u2069", "attachment"},
      {longName, std::string(255, 'a')},
      {accents, [] {
         std::string cut;
         for (int i = 0; i < 127; ++i) cut += "é";
         return cut;
       }()},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.shown);
    const std::string saved = savedFileName(one.shown);
    EXPECT_EQ(saved, one.saved);
    EXPECT_LE(saved.size(), 255u);
  }
}

}  // namespace
}  // namespace zelvo
