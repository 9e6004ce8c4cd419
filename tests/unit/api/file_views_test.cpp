/*
 * Checks the views over the server's file answers and the local records that follow a transfer or
 * an app installation. The view cases show which malformed fields are tolerated and which throw.
 * The record cases walk through the states in order and try byte counts outside the normal range.
 */
#include "core/api/dto/file_views.h"

#include <gtest/gtest.h>

#include "core/models/file_records.h"

namespace zelvo::api {
namespace {

using Failure = ApiFileOpResult::Failure;

TEST(FileViews, OperationFailuresTakeTheMessageThenTheCode) {
  // The text of a failure is its message, then its code, then "Failed". A null message counts as
  // missing, a missing path becomes empty, and a list element that is not an object is passed
  // over.
  ApiFileOpResult result(Json::parse(R"({"failed":[
      {"path":"/a","message":"Busy","code":"busy"},
      {"path":"/b","code":"denied"},
      {"path":"/c","message":null},
      {"message":"No path"},
      "skipped"]})"));
  EXPECT_EQ(result.failed(), (std::vector<Failure>{{"/a", "Busy"}, {"/b", "denied"}, {"/c", "Failed"}, {"", "No path"}}));
  EXPECT_TRUE(ApiFileOpResult(Json::object()).failed().empty());
  // Leniency ends at wrong kinds: a number as the path, or an object where the list belongs, is a
  // type error.
  EXPECT_THROW(ApiFileOpResult(Json::parse(R"({"failed":[{"path":3}]})")).failed(), JsonTypeError);
  EXPECT_THROW(ApiFileOpResult(Json::parse(R"({"failed":{}})")).failed(), JsonTypeError);
}

TEST(FileViews, Entries) {
  // A size sent as the real number 12.0 reads as 12, while the text "12" below gives 0 rather than
  // being parsed.
  ApiFileEntry file(Json::parse(R"({"name":"a.txt","size":12.0,"mod_time":"2026-01-02T03:04:05Z"})"));
  EXPECT_FALSE(file.isDir());
  EXPECT_EQ(file.size(), 12);
  EXPECT_TRUE(file.modTime().has_value());
  EXPECT_EQ(ApiFileEntry(Json::parse(R"({"size":"12"})")).size(), 0);
  EXPECT_TRUE(ApiFileEntry(Json::parse(R"({"is_dir":true})")).isDir());
}

TEST(FileRecords, FileKindByName) {
  using models::FileKind;
  // Only the last extension decides, without regard to case: "photo.png.txt" is a document
  // although it contains ".png". A name that is nothing but an extension still counts, and no
  // extension or an unknown one means document.
  const struct {
    const char* name;
    FileKind kind;
  } cases[] = {
      {"IMG_0001.JPG", FileKind::image}, {"a.webp", FileKind::image},     {"scan.heic", FileKind::image},
      {"song.FLAC", FileKind::audio},    {"voice.m4a", FileKind::audio},  {"backup.tar.gz", FileKind::document},
      {"README", FileKind::document},    {"photo.png.txt", FileKind::document}, {".png", FileKind::image},
      {"trailing.", FileKind::document},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(models::fileKindFor(c.name), c.kind);
  }
}

TEST(FileRecords, TransferAndInstallLifecycles) {
  using namespace models;
  FileTransfer transfer = FileTransfer::started("a.png", 2048, TransferDirection::toPhone);
  EXPECT_EQ(transfer.size, "2 KB");
  EXPECT_EQ(transfer.when, "now");
  EXPECT_EQ(transfer.state, TransferState::inProgress);
  FileTransfer done = transfer.finished();
  EXPECT_EQ(done.state, TransferState::done);
  EXPECT_EQ(done.progress, 1);
  EXPECT_EQ(done.when, "just now");
  EXPECT_EQ(transfer.failedWith("The file could not be saved.").error, "The file could not be saved.");

  ApkInstall install = ApkInstall::started("app.apk", 4096);
  EXPECT_EQ(install.state, ApkState::uploading);
  // Progress is sent over total, 1024 / 4096 = 0.25, kept between 0 and 1: 5000 of 4096 gives 1
  // and -5 gives 0. Once the count reaches a total above zero, the state moves from uploading to
  // installing.
  EXPECT_EQ(install.withSent(1024, 4096).progress, 0.25);
  EXPECT_EQ(install.withSent(1024, 4096).state, ApkState::uploading);
  EXPECT_EQ(install.withSent(5000, 4096).progress, 1);
  EXPECT_EQ(install.withSent(4096, 4096).state, ApkState::installing);
  EXPECT_EQ(install.withSent(-5, 4096).progress, 0);
  EXPECT_EQ(install.withSent(0, 0).progress, 0);  // an empty file: no progress, and not yet installing
  EXPECT_EQ(install.withSent(0, 0).state, ApkState::uploading);
  EXPECT_EQ(install.installed().state, ApkState::installed);
  EXPECT_EQ(install.failedWith("Parse error").message, "Parse error");
}

}  // namespace
}  // namespace zelvo::api
