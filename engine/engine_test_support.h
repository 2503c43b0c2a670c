#pragma once
// What the engine's tests share: dates written as numbers, and the loan of the worked examples.

#include <chrono>

#include "engine/amort.h"
#include "engine/civil_date.h"

namespace varnel::test {

inline Date ymd(int y, unsigned m, unsigned d) {
  return Date{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
}

// The loan every worked example uses: 10,000.00 at 12 % over a year, EMI 888.49.
inline LoanScheduleArgs example_loan() { return {1000000, 12, 12, 88849, ymd(2024, 1, 31)}; }

}  // namespace varnel::test
