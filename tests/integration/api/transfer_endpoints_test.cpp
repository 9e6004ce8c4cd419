// Pictures, streamed uploads, downloads and phone files through the service client.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "endpoint_fixture.h"
#include "support/resident_peak.h"

namespace zelvo::api::test {
namespace {

using fakecloud::Answer;
using nlohmann::json;

// Exercises the client calls that carry bytes, with the double playing the service and, under the
// name localhost, a foreign host. Scripted answers set up revalidation, redirects, oversized
// bodies and stalls; the tests then compare what the call returned with what the double recorded,
// since headers, bodies and the number of requests matter as much as the result. Uploads and
// downloads share a control object that reports progress and cancels. Files written by a download
// are also checked on disk, where an interrupted transfer must leave the earlier content alone.
Answer picture(std::string bytes, std::string etag = "\"p1\"") {
  Answer answer;
  answer.body = std::move(bytes);
  answer.contentType = "image/jpeg";
  return answer.withEtag(std::move(etag));
}

Answer redirectTo(const std::string& address) { return Answer::empty(302).withHeader("location", address); }

std::string textOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST_F(Endpoints, ThumbnailRevalidatesWithItsEtag) {
  cloud.script("GET", "/v1/devices/{phone}/thumbnail", picture("JPEG1"));
  // The second argument asks for the small size, the one whose bytes and ETag the client keeps
  // between calls.
  EXPECT_EQ(run(api->deviceThumbnail("ph_work", true)), bytesOf("JPEG1"));
  auto first = cloud.requests().back();
  EXPECT_EQ(first.query, "size=small");
  EXPECT_EQ(first.header("accept"), "image/jpeg");
  EXPECT_EQ(first.bearer(), bearer());
  EXPECT_FALSE(first.header("if-none-match"));
  EXPECT_EQ(api->smallThumbnailEtag("ph_work"), "\"p1\"");

  // The same ETag: the fake answers 304 and the kept bytes come back.
  EXPECT_EQ(run(api->deviceThumbnail("ph_work", true)), bytesOf("JPEG1"));
  EXPECT_EQ(cloud.requests().back().header("if-none-match"), "\"p1\"");

  // A 204 means the phone has no picture now. The kept ETag has to go too, or the next request
  // would revalidate a picture that no longer exists.
  cloud.script("GET", "/v1/devices/{phone}/thumbnail", Answer::empty(204), 1);
  EXPECT_EQ(run(api->deviceThumbnail("ph_work", true)), std::nullopt);
  EXPECT_FALSE(api->smallThumbnailEtag("ph_work"));

  cloud.script("GET", "/v1/devices/{phone}/thumbnail", Answer::empty(304), 1);
  EXPECT_EQ(run(api->deviceThumbnail("ph_work")), std::nullopt);  // nothing kept

  // A seed without bytes is ignored: its ETag could earn a 304 with nothing to show for it.
  api->seedSmallThumbnail("ph_social", "\"s\"", {});
  EXPECT_FALSE(api->smallThumbnailEtag("ph_social"));
  api->seedSmallThumbnail("ph_social", "\"s\"", bytesOf("SEED"));
  // The double offers NEW under the seeded ETag. Getting SEED back shows that the client sent that
  // ETag and answered the 304 from its kept bytes.
  cloud.script("GET", "/v1/devices/{phone}/thumbnail", picture("NEW", "\"s\""), 1);
  EXPECT_EQ(run(api->deviceThumbnail("ph_social", true)), bytesOf("SEED"));

  // A successful answer with an empty body is a failure, unlike the 204 above, which is a valid
  // way to say there is none.
  cloud.script("GET", "/v1/devices/{phone}/thumbnail", picture(""), 1);
  EXPECT_EQ(failureOf(api->deviceThumbnail("ph_work")).code(), "empty_image");
  cloud.script("GET", "/v1/devices/{phone}/thumbnail", Answer::error(404, "device_not_found", "Gone."), 1);
  EXPECT_TRUE(failureOf(api->deviceThumbnail("ph_work")).isDeviceNotFound());
}

TEST_F(Endpoints, PictureRedirectsCarryNoCredentials) {
  // The same port under another host name, so following the first redirect leaves the service's
  // own host.
  const std::string other = "http://localhost:" + std::to_string(cloud.port());
  cloud.script("GET", "/v1/devices/{phone}/thumbnail", redirectTo(other + "/cdn/hop1"));
  cloud.script("GET", "/cdn/hop1", redirectTo("/cdn/hop2"));  // relative to the address that answered
  // Without a leading slash the name replaces the last path segment: /cdn/hop2 leads to /cdn/hop3.
  cloud.script("GET", "/cdn/hop2", redirectTo("hop3"));
  cloud.script("GET", "/cdn/hop3", picture("FINAL"));
  EXPECT_EQ(run(api->deviceThumbnail("ph_work")), bytesOf("FINAL"));
  for (const char* hop : {"/cdn/hop1", "/cdn/hop2", "/cdn/hop3"}) {
    SCOPED_TRACE(hop);
    auto sent = only("GET", hop);
    EXPECT_FALSE(sent.header("authorization"));
    EXPECT_FALSE(sent.header("x-device-id"));
    EXPECT_FALSE(sent.header("if-none-match"));
    EXPECT_EQ(sent.header("accept"), "image/jpeg");
  }
  // A fourth redirect is not followed: its answer counts as it stands.
  cloud.script("GET", "/cdn/hop3", redirectTo("hop4"));
  EXPECT_EQ(failureOf(api->deviceThumbnail("ph_work")).status(), 302);
  EXPECT_TRUE(cloud.requestsTo("GET", "/cdn/hop4").empty());
}

// 300 MiB written by the double piece by piece as the client takes them: neither side may hold it whole.
Answer endless(bool announced) {
  Answer answer;
  answer.generatedBytes = std::size_t{300} * 1024 * 1024;
  answer.withoutLength = !announced;
  return answer;
}

TEST_F(Endpoints, HugePicturesAndAnswersFailWhileTheyArriveAndStayUnderAThirdOfTheirSize) {
  // Under AddressSanitizer the memory figures carry its shadow and quarantine: the bound is not checked there.
  [[maybe_unused]] constexpr std::int64_t kBound = 100 * 1024 * 1024;
  const std::string other = "http://localhost:" + std::to_string(cloud.port());
  // Seeded once, before the loop: the first row starts with a kept picture and must lose it, the
  // later rows check that none appears.
  api->seedSmallThumbnail("ph_work", "\"old\"", bytesOf("OLD"));
  const struct {
    const char* name;
    const char* route;
    Answer answer;
  } cases[] = {
      {"a thumbnail without a length", "/v1/devices/{phone}/thumbnail", endless(false)},
      {"a thumbnail with its length announced", "/v1/devices/{phone}/thumbnail", endless(true)},
      {"on another host after a redirect", "/v1/devices/{phone}/thumbnail", redirectTo(other + "/cdn/huge")},
  };
  cloud.script("GET", "/cdn/huge", endless(false));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cloud.script("GET", c.route, c.answer, 1);
    const std::int64_t before = zelvo::test::residentPeak();
    const ApiException error = failureOf(api->deviceThumbnail("ph_work", true));
    EXPECT_EQ(error.code(), "picture_too_large");
    EXPECT_EQ(error.message(), "The server sent a picture too large to show.");
    EXPECT_FALSE(error.retryable());
#ifndef __SANITIZE_ADDRESS__
    // The bound is a third of the 300 MiB sent, so a body collected whole would exceed it even if
    // the call failed correctly afterwards.
    EXPECT_LT(zelvo::test::residentPeak() - before, kBound);
#else
    (void)before;
#endif
    EXPECT_FALSE(api->smallThumbnailEtag("ph_work")) << "nothing stale stays kept under its key";
  }
  EXPECT_TRUE(only("GET", "/cdn/huge").header("authorization") == std::nullopt);

  // A JSON answer of the service, inflated or not.
  cloud.script("GET", "/v1/x", endless(false), 1);
  const std::int64_t before = zelvo::test::residentPeak();
  const ApiException error = failureOf(api->request("GET", "/v1/x"));
  EXPECT_EQ(error.code(), "answer_too_large");
  EXPECT_EQ(error.message(), "The server sent an answer too large to read.");
#ifndef __SANITIZE_ADDRESS__
  EXPECT_LT(zelvo::test::residentPeak() - before, kBound);
#else
  (void)before;
#endif
  // 40 KiB on the wire, 40 MiB once inflated.
  Answer zipped = Answer::json({{"items", std::string(40 * 1024 * 1024, ' ')}});
  // The limit has to count inflated bytes: measured by what arrives on the wire, this answer would
  // look small.
  cloud.script("GET", "/v1/x", zipped.withEncoding(fakecloud::BodyEncoding::gzip), 1);
  EXPECT_EQ(failureOf(api->request("GET", "/v1/x")).code(), "answer_too_large");
}

// The bytes of a literal, embedded zeros included.
template <std::size_t N>
Bytes raw(const char (&text)[N]) {
  // N includes the terminating zero the compiler adds, so N - 1 drops that one and keeps the zeros
  // written inside. Measuring with strlen would cut the TIFF and ftyp samples short.
  return Bytes(text, text + N - 1);
}

TEST_F(Endpoints, ImageTypes) {
  // RIFF and ftyp only name a container; bytes 8 to 11 settle the type. WEBP, avif and mif1 are
  // therefore pictures, while WAVE and isom yield none despite the same beginning.
  const std::pair<Bytes, const char*> cases[] = {
      {raw("\x89PNG\r\n\x1a\n\0"), "image/png"},
      {raw("\x89PNG\r\n\x1a\n"), nullptr},  // exactly the 8 signature bytes
      {raw("\xFF\xD8\xFF\xE0"), "image/jpeg"},
      {raw("GIF89a!"), "image/gif"},
      {raw("RIFF\x10\0\0\0WEBPVP8 "), "image/webp"},
      {raw("RIFF\x10\0\0\0WAVEfmt "), nullptr},
      {raw("BMx"), "image/bmp"},
      {raw("II*\0\x08"), "image/tiff"},
      {raw("\0\0\0\x1c" "ftypavif"), "image/avif"},
      {raw("\0\0\0\x1c" "ftypmif1"), "image/heic"},
      {raw("\0\0\0\x1c" "ftypisom"), nullptr},
      {raw("<html><body>"), nullptr},
  };
  for (const auto& [input, type] : cases) {
    SCOPED_TRACE(textOf(input));
    EXPECT_EQ(CloudPhoneApi::imageTypeOf(input), type ? std::optional<std::string>(type) : std::nullopt);
  }
}

TEST_F(Endpoints, MultipartBodyIsExact) {
  std::vector<std::pair<std::int64_t, std::int64_t>> progress;
  auto control = std::make_shared<TransferControl>();
  control->onProgress = [&](std::int64_t done, std::int64_t total) { progress.emplace_back(done, total); };
  cloud.script("POST", "/v1/up", Answer::json({{"ok", true}}));
  CloudPhoneApi::UploadOptions options;
  options.control = control;
  options.contentType = "text/plain";
  // A quote would end the quoted name early and a line break would end the header, so the name
  // becomes a%22b and the line break vanishes, in values too: linebreak. The file name below goes
  // through the same, from n\"a\nme.txt to n%22ame.txt.
  options.fields = {{"a\"b", "line\r\nbreak"}, {"path", "/sdcard/x"}};
  EXPECT_EQ(run(api->upload("/v1/up", "file", UploadSource::bytes("n\"a\nme.txt", bytesOf("DATA")), options)),
            json({{"ok", true}}));
  auto sent = only("POST", "/v1/up");
  std::smatch match;
  const std::string type = sent.header("content-type").value_or("");
  // The boundary's digits vary, so it is read from the header first and the expected body is built
  // around it.
  ASSERT_TRUE(std::regex_match(type, match, std::regex("multipart/form-data; boundary=(----cloudphone[0-9]+)")));
  const std::string b = match[1];
  EXPECT_EQ(sent.body, "--" + b + "\r\nContent-Disposition: form-data; name=\"a%22b\"\r\n\r\nlinebreak\r\n" + "--" + b +
                           "\r\nContent-Disposition: form-data; name=\"path\"\r\n\r\n/sdcard/x\r\n" + "--" + b +
                           "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"n%22ame.txt\"\r\n"
                           "Content-Type: text/plain\r\n\r\nDATA\r\n--" +
                           b + "--\r\n");
  EXPECT_EQ(sent.header("content-length"), std::to_string(sent.body.size()));
  EXPECT_EQ(sent.bearer(), bearer());
  // Progress counts the file's own bytes, 4 for DATA, and leaves out the boundaries and the form
  // fields. The report at 0 comes before anything is sent.
  EXPECT_EQ(progress, (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 4}, {4, 4}}));

  progress.clear();
  run(api->upload("/v1/up", "file", UploadSource::bytes("empty", {}), options));
  auto empty = cloud.requestsTo("POST", "/v1/up").back();
  EXPECT_NE(empty.body.find("Content-Type: text/plain\r\n\r\n\r\n--"), std::string::npos);
  EXPECT_EQ(empty.header("content-length"), std::to_string(empty.body.size()));
  // An empty file gives a single report, since its start and its end are the same point.
  EXPECT_EQ(progress, (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 0}}));

  // A control cancelled beforehand stops the upload before it reaches the network: the count below
  // stays at the two earlier requests.
  control->cancel();
  EXPECT_EQ(failureOf(api->upload("/v1/up", "file", UploadSource::bytes("x", bytesOf("x")), options)).code(),
            "cancelled");
  EXPECT_EQ(cloud.requestsTo("POST", "/v1/up").size(), 2u);
}

TEST_F(Endpoints, UploadReopensItsSourceAfterARefresh) {
  // The first attempt goes out with an expired token and is refused; after the refresh the whole
  // body has to be sent again.
  cloud.accounts().expireAccessTokens();
  int opened = 0;
  UploadSource source = UploadSource::bytes("a.apk", bytesOf("PK\x03\x04"));
  // Copied before the member is replaced, so the wrapper calls the original. Calling source.open
  // from inside the wrapper would call the wrapper itself.
  auto open = source.open;
  source.open = [&opened, open] {
    ++opened;
    return open();
  };
  EXPECT_EQ(run(api->installApk("ph_work", nullptr, source))["ok"], true);
  // One opening for each attempt: a body already read for the refused request cannot be read again
  // from its start.
  EXPECT_EQ(opened, 2);
  auto sent = cloud.requestsTo("POST", "/v1/devices/{phone}/apks");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_NE(sent[1].body.find("name=\"apk\"; filename=\"a.apk\"\r\nContent-Type: application/octet-stream"),
            std::string::npos);
}

TEST_F(Endpoints, PhoneFilesRoundTrip) {
  auto root = run(api->listFiles("ph_work", "/"));
  EXPECT_EQ(cloud.requests().back().query, "path=%2F");
  ASSERT_EQ(root.size(), 1u);
  EXPECT_EQ(root[0].path(), "/sdcard");
  // An answer without a list of files reads as an empty folder, not as an error.
  cloud.script("GET", "/v1/devices/{phone}/files", Answer::json(json::object()), 1);
  EXPECT_TRUE(run(api->listFiles("ph_work", "/x")).empty());

  ApiFileRecord stored = run(api->uploadFile("ph_work", nullptr, "/sdcard/Download/a b.txt",
                                             UploadSource::bytes("a b.txt", bytesOf("hello"))));
  EXPECT_FALSE(stored.id().empty());
  EXPECT_EQ(cloud.files().of("ph_work")["/sdcard/Download/a b.txt"].content, "hello");
  // When the answer holds no record, the client makes one from what it knows: the path it was
  // given and the 2 bytes it sent.
  cloud.script("POST", "/v1/devices/{phone}/files", Answer::json(json::object()), 1);
  ApiFileRecord made = run(api->uploadFile("ph_work", nullptr, "/sdcard/b", UploadSource::bytes("b", bytesOf("12"))));
  EXPECT_EQ(made.json(), json({{"path", "/sdcard/b"}, {"size_bytes", 2}}));

  // The temporary stream closes at the end of this statement, so the file is complete on disk
  // before the upload opens it.
  std::ofstream(temp.path() / "disk.bin") << std::string(200000, 'd');  // several chunks
  run(api->uploadFile("ph_work", nullptr, "/sdcard/disk.bin", UploadSource::file(temp.path() / "disk.bin")));
  EXPECT_EQ(cloud.files().of("ph_work")["/sdcard/disk.bin"].content, std::string(200000, 'd'));

  EXPECT_EQ(textOf(run(api->downloadFile("ph_work", "/sdcard/Download/a b.txt", nullptr))), "hello");
  // In the query a slash becomes %2F and a space becomes a plus sign.
  EXPECT_EQ(cloud.requests().back().query, "path=%2Fsdcard%2FDownload%2Fa+b.txt");
  EXPECT_TRUE(failureOf(api->downloadFile("ph_work", "/none", nullptr)).isFileNotFound());

  EXPECT_EQ(run(api->renameFile("ph_work", "/sdcard/Download/a b.txt", "c.txt")).path(), "/sdcard/Download/c.txt");
  EXPECT_EQ(run(api->makeFolder("ph_work", "/sdcard/New")).isDir(), true);
  EXPECT_TRUE(run(api->copyFiles("ph_work", {"/sdcard/Download/c.txt"}, "/sdcard/New")).failed().empty());
  EXPECT_EQ(cloud.requests().back().body, R"({"paths":["/sdcard/Download/c.txt"],"to":"/sdcard/New"})");
  // One path exists and one does not. The call itself succeeds and lists the missing path as
  // failed, so callers must look at that list.
  auto moved = run(api->moveFiles("ph_work", {"/sdcard/New/c.txt", "/nowhere"}, "/sdcard/Pictures"));
  ASSERT_EQ(moved.failed().size(), 1u);
  EXPECT_EQ(moved.failed()[0].path, "/nowhere");
  // The same deletion twice on purpose: with one shared idempotency key the service could take the
  // second for a repeat of the first.
  run(api->deleteFiles("ph_work", {"/sdcard/Pictures/c.txt"}));
  run(api->deleteFiles("ph_work", {"/sdcard/Pictures/c.txt"}));
  auto deletes = cloud.requestsTo("POST", "/v1/devices/{phone}/files/delete");
  EXPECT_NE(deletes[0].header("idempotency-key"), deletes[1].header("idempotency-key"));
}

TEST_F(Endpoints, DownloadToFileReplacesOnlyWhenComplete) {
  cloud.files().of("ph_work")["/big.bin"] = {false, std::string(300000, 'z')};
  const auto destination = temp.path() / "big.bin";
  EXPECT_EQ(run(api->downloadFile("ph_work", "/big.bin", nullptr, destination)), 300000);
  EXPECT_EQ(std::filesystem::file_size(destination), 300000u);

  std::ofstream(temp.path() / "kept.bin") << "old";
  // Bytes already written when the download ends early: the partial file goes, the old one stays.
  Answer stalled;
  stalled.body = std::string(1000, 'x');
  stalled.contentType = "application/octet-stream";
  cloud.script("GET", "/v1/devices/{phone}/files/content", stalled.stalledAfter(100), 1);
  auto control = std::make_shared<TransferControl>();
  // Captures the raw pointer because the control owns this callback: a shared pointer in here
  // would keep the control alive through itself.
  control->onProgress = [control = control.get()](std::int64_t done, std::int64_t) {
    // Waits for the first bytes, since a report may come at 0. Cancelling earlier could end the
    // download before there was a partial file to clean up.
    if (done > 0) control->cancel();
  };
  EXPECT_EQ(failureOf(api->downloadFile("ph_work", "/big.bin", control, temp.path() / "kept.bin")).code(),
            "cancelled");
  std::ifstream kept(temp.path() / "kept.bin");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old");
  for (const auto& entry : std::filesystem::directory_iterator(temp.path()))
    EXPECT_EQ(entry.path().filename().string().find(".part-"), std::string::npos) << entry.path();
}

// A download whose body stops after its first bytes.
class StalledDownload : public Endpoints {
 protected:
  StalledDownload() {
    Answer stalled;
    stalled.body = std::string(1000, 'x');
    stalled.contentType = "application/octet-stream";
    cloud.script("GET", "/v1/devices/{phone}/files/content", stalled.stalledAfter(100));
    // The members are initialised before this body runs, so the control exists here and the
    // callback can record into the two counters.
    control->onProgress = [this](std::int64_t done, std::int64_t total) {
      received = done;
      announced = total;
    };
  }
  // Returns once the first bytes are in, which puts the tests in the middle of a body that will
  // not finish by itself.
  bool bodyStarted() {
    return zelvo::test::runLoopUntil([&] { return received > 0; }, std::chrono::seconds(10));
  }

  std::shared_ptr<TransferControl> control = std::make_shared<TransferControl>();
  std::int64_t received = 0;
  std::int64_t announced = 0;
};

TEST_F(StalledDownload, CancelStopsABodyStillArriving) {
  zelvo::test::RunningTask running(api->downloadFile("ph_work", "/f", control));
  ASSERT_TRUE(bodyStarted());
  // The announced total is the full 1000 bytes although the double stops after 100, so the client
  // is still waiting for the rest.
  EXPECT_EQ(announced, 1000);
  // The abort hook is set while the body is on its way and must be cleared once the task has
  // ended, as the last check confirms.
  ASSERT_TRUE(control->abortInFlight);
  control->cancel();
  ASSERT_TRUE(zelvo::test::runLoopUntil([&] { return running.done(); }, std::chrono::seconds(5)));
  try {
    running.result();
    ADD_FAILURE() << "no failure";
  } catch (const ApiException& error) {
    EXPECT_EQ(error.code(), "cancelled");
    EXPECT_EQ(error.message(), "Cancelled.");
  }
  EXPECT_FALSE(control->abortInFlight);
}

TEST_F(StalledDownload, SilenceBecomesANetworkError) {
  VirtualClock& time = virtualTime();
  zelvo::test::RunningTask running(api->downloadFile("ph_work", "/f", control));
  ASSERT_TRUE(bodyStarted());
  // Lets the work already queued on the loop finish at the old time, so the silence is measured
  // from the last bytes received.
  zelvo::test::drainLoop();
  time.advance(std::chrono::seconds(29));
  zelvo::test::drainLoop();
  EXPECT_FALSE(running.done());
  // 29 + 1 = 30 s without a byte. The drained loop and the check before this show that 29 s were
  // not enough.
  time.advance(std::chrono::seconds(1));
  ASSERT_TRUE(zelvo::test::runLoopUntil([&] { return running.done(); }, std::chrono::seconds(5)));
  try {
    running.result();
    ADD_FAILURE() << "no failure";
  } catch (const ApiException& error) {
    EXPECT_EQ(error.code(), "network");
  }
}

}  // namespace
}  // namespace zelvo::api::test
