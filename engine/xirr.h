#pragma once
// The annualised return of dated cash flows (XIRR): the yearly rate r at which
//   sum of amount_i / (1 + r) ^ (days_i / 365) = 0,
// where days_i counts from the earliest flow (Actual/365). Money put in is negative, money taken
// out (withdrawals, and the current value on its date) positive.
//
// Pure: no storage, no clock, no shared state. Flows may come in any order and several may share
// a day. The rate is found between −99.99 % and +10,000 % a year, to within 1e-9 of the rate,
// by a search that always ends: a sign change of the sum is bracketed first, outward from 0 %
// and first on the side a Newton step from 0 % points to, then Newton steps kept inside the
// bracket, falling back to bisection. Where several rates fit, the nearest such bracket wins.
// Every refusal is an XirrError whose message() is the text the user sees, checked in this
// order: fewer than two flows, no change of sign, every non-zero flow on one day, no rate found.

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "engine/civil_date.h"

namespace varnel {

struct CashFlow {
  Date date{};
  std::int64_t amount_minor = 0;
};

struct XirrError {
  enum class Kind {
    TooFewFlows,   // fewer than two flows
    NoSignChange,  // no negative flow, or no positive one
    OneDay,        // every non-zero flow on the same day: the sum does not depend on the rate
    NoRate,        // the sum changes sign nowhere between the bounds
  };
  Kind kind;

  std::string message() const;
  bool operator==(const XirrError&) const = default;
};

inline constexpr double kXirrMinRate = -0.9999;
inline constexpr double kXirrMaxRate = 100.0;

// The yearly rate as a fraction (0.1354 is 13.54 %), within 1e-9 of a rate where the sum changes
// sign.
std::expected<double, XirrError> xirr(std::span<const CashFlow> flows);

}  // namespace varnel
