/*
 * Covers what decides whether an offered release is meant for this machine and can be checked
 * after the download. Processor names are first brought to one spelling, and AppRelease::forArch
 * then compares the release's name with that of the build. A release for another processor comes
 * back empty and leaves one log line, so later questions about it answer no.
 */
#include "core/desktop/desktop_updater.h"

#include <gtest/gtest.h>

#include "core/models/app_release.h"
#include "core/util/debug_log.h"

namespace zelvo {
namespace {

using nlohmann::json;

TEST(DesktopUpdaterArch, NormalisedNames) {
  // Absent and blank names count as x64. Others are trimmed and lowercased, and an unknown one
  // such as riscv64 passes through and is not turned into x64.
  const std::pair<std::optional<std::string_view>, std::string> cases[] = {
      {std::nullopt, "x64"}, {"", "x64"},         {" X86_64 ", "x64"}, {"amd64", "x64"},
      {"x64", "x64"},        {"AArch64", "arm64"}, {"arm64", "arm64"}, {" riscv64", "riscv64"},
  };
  for (const auto& [given, expected] : cases) {
    // Prints (none) for an absent name, so that a failure tells it apart from an empty one.
    SCOPED_TRACE(std::string(given.value_or("(none)")));
    EXPECT_EQ(normalizeArch(given), expected);
  }
}

TEST(DesktopUpdaterArch, FromRuntimeVersion) {
  const std::pair<std::string_view, std::string> cases[] = {
      {"3.5.0 (stable) on \"linux_arm64\"", "arm64"},
      {"linux_aarch64", "arm64"},
      {"linux_x64", "x64"},
      {"linux_arm64x", "x64"},  // not the word
      {"arm64", "x64"},         // no underscore before it
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(std::string(text));
    EXPECT_EQ(archFromVersion(text), expected);
  }
}

TEST(ReleaseForArch, OnlyThisProcessorsReleaseCounts) {
  struct Case {
    json arch;  // null: absent
    std::string build;
    bool taken;
  };
  // A release that names no processor counts as x64: taken on an x64 build, ignored on arm64.
  // Other spellings are matched after normalising, so aarch64 fits arm64.
  const Case cases[] = {
      {nullptr, "x64", true},   {"x86_64", "x64", true},   {"arm64", "x64", false},
      {"aarch64", "arm64", true}, {nullptr, "arm64", false}, {"mips", "x64", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arch.dump() + " on " + c.build);
    json answer = {{"release", {{"min_version", "1.0.0"}, {"latest_version", "99.0.0"}, {"sha256", "ab"},
                                {"size", 10}, {"url", "https://example.test/x.AppImage"}}}};
    // The key is left out entirely, since an absent arch is meant here and not one holding null.
    if (!c.arch.is_null()) answer["release"]["arch"] = c.arch;
    std::vector<std::string> logged;
    // Must stay connected while forArch runs, as that call writes the line checked below.
    ScopedConnection sink = addDebugLogSink([&logged](const std::string& line) { logged.push_back(line); });
    const models::AppRelease release =
        models::AppRelease::forArch(api::ApiAppRelease::fromAnswer(api::shareJson(answer)), c.build);
    EXPECT_EQ(release.latest.empty(), !c.taken);
    EXPECT_EQ(release.minimum.empty(), !c.taken);
    // For a taken release this relies on the app's own version being at least 1.0.0, and the next
    // check on it being below 99.0.0.
    EXPECT_FALSE(release.blocks());
    EXPECT_EQ(release.isNewerThan(), c.taken);
    if (c.taken) {
      EXPECT_TRUE(logged.empty());
    } else {
      const std::string named = c.arch.is_null() ? "x64" : c.arch.get<std::string>();
      EXPECT_EQ(logged, std::vector<std::string>{"update: the release is for " + named + ", not " + c.build +
                                                 ": ignored"});
    }
  }
}

TEST(ReleaseForArch, VerifiableOnlyWithDigestAndSize) {
  models::AppRelease release{.latest = "2.0.0", .sha256 = "ab", .size = 10};
  EXPECT_TRUE(release.verifiable());
  // The unary plus turns each lambda into a plain function pointer, giving the four one common
  // type that the braced list needs.
  for (auto strip : {+[](models::AppRelease& r) { r.sha256.reset(); }, +[](models::AppRelease& r) { r.sha256 = ""; },
                     +[](models::AppRelease& r) { r.size.reset(); }, +[](models::AppRelease& r) { r.size = 0; }}) {
    // A fresh copy each time, so that exactly one field is missing or empty and the other stays
    // good.
    models::AppRelease partial = release;
    strip(partial);
    EXPECT_FALSE(partial.verifiable());
  }
}

}  // namespace
}  // namespace zelvo
