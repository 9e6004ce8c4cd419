#pragma once

#include <string>

#include "core/util/clock.h"
#include "core/util/local_time.h"

namespace zelvo {

// The rules for a person's date of birth. Dates are civil times of which only year, month and day count.
class DateOfBirth {
 public:
  DateOfBirth() = delete;

  static std::string wire(const CivilTime& date);   // 1990-03-01; the year padded to four digits
  static std::string label(const CivilTime& date);  // 1 March 1990
  // Whole years at `at`; the birthday itself counts as reached, and 29 February is reached on 1 March.
  static int age(const CivilTime& birth, const CivilTime& at);
  // 13 or older on the local date of now.
  static bool oldEnough(const CivilTime& birth, const Clock& clock = appClock());

  static constexpr int kMinimumAge = 13;
};

}  // namespace zelvo
