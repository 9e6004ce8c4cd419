#pragma once

#include <optional>
#include <string>

#include "core/models/date_bounds.h"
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
  static bool oldEnough(const CivilTime& birth, const Clock& clock);

  // The days a date of birth may be: 1 January 1900 to `today`.
  static DateBounds bounds(const CivilTime& today);
  // Where the picker opens: the chosen date, else the same day 18 years before `today`.
  static CivilTime pickerStart(const std::optional<CivilTime>& chosen, const CivilTime& today);

  static constexpr int kMinimumAge = 13;
  static constexpr int kPickerYearsBack = 18;
};

}  // namespace zelvo
