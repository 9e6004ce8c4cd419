#pragma once

#include <optional>
#include <string>

namespace zelvo::provisioning {

// The page's two sizes, by the window's size.
struct Scale {
  bool large = false;
  double titleSize = 26;
  double titleLineHeight = 32;
  int phoneWidth = 96;
  int phoneHeight = 168;
  int titleGap = 34;  // above and below the title block

  bool operator==(const Scale&) const = default;
};
Scale scaleFor(int windowWidth, int windowHeight);

// Where the column stands in the space the page has.
struct Frame {
  int columnWidth = 440;
  int side = 32;
  int top = 24;
  bool fillsHeight = false;  // the flexible spaces share the free height; else they are fixed gaps and it scrolls
  int fixedGap = 28;

  bool operator==(const Frame&) const = default;
};
Frame frameFor(int width, int height);

inline constexpr int kStepCount = 4;
inline constexpr const char* kStepLabels[kStepCount] = {"Creating storage", "Installing Android", "Configuring network",
                                                        "Starting phone"};

// The step under way for a set-up progress of 0 … 1; anything else is held within the steps.
int stepIndex(double progress);

enum class StepState { done, current, pending };
StepState stepState(int step, int index);

// A done step's disc as it pops in over 0 … 1 of its time: 0.6 to 1.1 over the first 60 %, back to 1 after.
double checkDiscScale(double t);

// What the page shows. A failure record wins; a phone missing from the list without one is read once before
// anything is concluded, the building face staying meanwhile.
enum class Face { building, ready, failed };

struct Inputs {
  bool listed = false;                     // the phone is in the list now
  std::optional<std::string> failureName;  // the failure record's name, when there is a record ("" = unknown)
  std::optional<bool> failureRemoved;      // the record's removed flag, when there is a record
  bool confirmedGone = false;              // a read of the missing phone found the service no longer has it
  bool ready = false;
  std::string lastName;  // the name this page last saw in the list
};

struct Outcome {
  Face face = Face::building;
  bool removed = false;
  std::string name;          // the failure page's name
  bool readMissing = false;  // the missing phone should be read to learn whether it is still there
};
Outcome outcomeOf(const Inputs& inputs);

struct FailureTexts {
  std::string title;
  std::string message;
  std::string primary;
};
FailureTexts failureTexts(const std::string& name, bool removed);

}  // namespace zelvo::provisioning
