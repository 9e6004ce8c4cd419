/*
 * Defines the error a failed sign-in carries and the fixed sentences shown for it. The sentence is
 * for the user; the optional cause holds the technical detail and is kept apart, so code that
 * shows the sentence does not show the cause by accident.
 */
#pragma once

#include <exception>
#include <optional>
#include <string>

namespace zelvo {

// The one error a browser sign-in ends with: a sentence for the user and, for the log, what caused it.
class GoogleAuthFailure : public std::exception {
 public:
  // The text is built from the member sentence_, because the parameter has already been moved
  // from. Members are initialised in declaration order, so text_ must stay declared after
  // sentence_.
  explicit GoogleAuthFailure(std::string sentence, std::optional<std::string> cause = std::nullopt)
      : sentence_(std::move(sentence)), cause_(std::move(cause)), text_("GoogleAuthFailure: " + sentence_) {}

  const std::string& sentence() const { return sentence_; }
  const std::optional<std::string>& cause() const { return cause_; }
  // Leaves the cause out; whoever logs the error must add cause() itself. The pointer is valid as
  // long as this object lives.
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string sentence_;
  std::optional<std::string> cause_;
  std::string text_;
};

// The sentences an attempt can end with.
namespace google_sentences {
inline constexpr const char* kCannotStart = "Couldn't start Google sign-in on this computer. Try again.";
inline constexpr const char* kTimedOut = "Google sign-in timed out. Try again when you are ready.";
inline constexpr const char* kNoBrowser =
    "Couldn't open your browser for Google sign-in. Check that a default browser is set, then try again.";
// Serves both a build with no usable client settings and an answer that rejects the client, since
// trying again helps with neither.
inline constexpr const char* kClientRefused =
    "Google turned this app away. Its Google sign-in settings are wrong. Please report it.";
inline constexpr const char* kRefused = "Google refused the sign-in. Try again.";
inline constexpr const char* kMismatch = "Google's answer didn't match this sign-in. Try again.";
inline constexpr const char* kNoToken =
    "Google signed you in but issued no token. This build is misconfigured. Please report it.";
inline constexpr const char* kUnreachable = "Couldn't reach Google. Check your connection and try again.";
inline constexpr const char* kFailed = "Google sign-in failed. Try again.";
}  // namespace google_sentences

}  // namespace zelvo
