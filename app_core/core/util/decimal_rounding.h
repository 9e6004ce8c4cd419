#pragma once

#include <string>

namespace zelvo {

// A number rounded in decimal digits, half away from zero, starting from the shortest decimal text that reads
// back as the double. So 2.25 → 2.3 and 0.005 × 100 → 1, which binary arithmetic or printf would get wrong.
struct RoundedDecimal {
  bool negative = false;    // never set for a result of zero
  std::string whole = "0";  // no leading zeros
  std::string fraction;     // exactly the requested number of digits

  // `value` × 10^shift rounded to `fractionDigits` decimals. A value that is not finite counts as 0.
  static RoundedDecimal of(double value, int shift, int fractionDigits);

  // "-12.50"; with `trimZeros`, trailing zeros of the fraction and a bare point are dropped ("-12.5", "12").
  std::string text(bool trimZeros = false) const;
};

}  // namespace zelvo
