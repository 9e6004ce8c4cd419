/*
 * Checks the reading of ISO 8601 style texts into instants and the writing of instants back in
 * UTC. Most grammar cases do both, so one expected text covers the parsed value and its format.
 * Texts without a zone are read as local time, which is why the fixture fixes the process's time
 * zone around each test.
 */
#include "core/api/dto/instant_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "core/api/dto/json_view.h"

namespace zelvo::api {
namespace {

using namespace std::chrono;

// Local time is Central European (UTC+1, summer UTC+2) for every case, whatever the machine says.
class InstantText : public ::testing::Test {
 protected:
  // TZ belongs to the whole process, so the old value is saved first and put back in TearDown;
  // tzset makes the C library take up each change.
  void SetUp() override {
    const char* zone = std::getenv("TZ");
    saved_ = zone ? std::optional<std::string>(zone) : std::nullopt;
    // In this POSIX notation the offset counts westward, so CET-1 means one hour ahead of UTC.
    // Spelling out the changeover rules avoids depending on an installed time zone database.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
  }
  void TearDown() override {
    // An unset variable must be unset again, since an empty TZ is not the same as none.
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

TEST_F(InstantText, Grammar) {
  // An offset is subtracted to reach UTC: 10:00 at -0530 gives 15:30. Digits after the sixth are
  // dropped, not rounded. Days past the end of a month carry over, so 30 February 2024 becomes 1
  // March, and hour 24 is midnight of the next day. A null expected value means that the text must
  // be refused.
  const std::pair<const char*, const char*> cases[] = {
      {"2024-03-01T10:00:00Z", "2024-03-01T10:00:00.000Z"},
      {"2024-03-01T10:00:00+02:00", "2024-03-01T08:00:00.000Z"},
      {"2024-03-01T10:00:00 -0530", "2024-03-01T15:30:00.000Z"},
      {"2024-03-01T10:00:00.123456789Z", "2024-03-01T10:00:00.123456Z"},
      {"2024-03-01 10:00:00,5z", "2024-03-01T10:00:00.500Z"},
      {"2024-03-01T10Z", "2024-03-01T10:00:00.000Z"},
      {"20240301T100000Z", "2024-03-01T10:00:00.000Z"},
      {"2024-03-01", "2024-02-29T23:00:00.000Z"},        // local midnight, winter
      {"2024-07-01 12:00", "2024-07-01T10:00:00.000Z"},  // local, summer
      {"20240301T1000", "2024-03-01T09:00:00.000Z"},
      {"2024-02-30T00:00:00Z", "2024-03-01T00:00:00.000Z"},  // carried over
      {"2024-12-31T24:00:00Z", "2025-01-01T00:00:00.000Z"},
      {"+012024-03-01T00:00:00Z", "+012024-03-01T00:00:00.000Z"},
      {"yesterday", nullptr},
      {"", nullptr},
      {"2024-3-01", nullptr},
      {"2024-03-01Z", nullptr},  // a zone needs a time
      {"2024-03-01T10:00:00.Z", nullptr},
      {"2024-03-01T10:00:00Z ", nullptr},
      {"2024-03-01T1:00", nullptr},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    std::optional<Instant> instant = parseInstant(text);
    if (!expected) {
      // The streamed part is evaluated only when the check fails, so the empty optional is not
      // dereferenced on success.
      EXPECT_FALSE(instant) << formatInstant(*instant);
      continue;
    }
    ASSERT_TRUE(instant);
    EXPECT_EQ(formatInstant(*instant), expected);
  }
}

TEST_F(InstantText, WriterForms) {
  // Fractions take three digits, or six when there are microseconds below the millisecond. The
  // year 10000 gets a sign and six digits, while the year -1 keeps four digits after its sign.
  const std::pair<Instant, const char*> cases[] = {
      {Instant{}, "1970-01-01T00:00:00.000Z"},
      {Instant{microseconds{1}}, "1970-01-01T00:00:00.000001Z"},
      {Instant{sys_days{year{10000} / 1 / 1}}, "+010000-01-01T00:00:00.000Z"},
      {Instant{sys_days{year{-1} / 1 / 1}}, "-0001-01-01T00:00:00.000Z"},
      {Instant{sys_days{year{2024} / 3 / 1}} - microseconds{1}, "2024-02-29T23:59:59.999999Z"},
  };
  for (const auto& [instant, expected] : cases) EXPECT_EQ(formatInstant(instant), expected);
}

TEST_F(InstantText, TimeReaderTakesTextsOnly) {
  EXPECT_EQ(_time(nullptr), std::nullopt);
  // A number is refused even though it could be a count of seconds; only texts are read as
  // instants.
  Json number = 1709287200;
  EXPECT_EQ(_time(&number), std::nullopt);
  Json text = "2024-03-01T10:00:00Z";
  EXPECT_EQ(_time(&text), Instant{sys_days{year{2024} / 3 / 1}} + hours{10});
}

}  // namespace
}  // namespace zelvo::api
