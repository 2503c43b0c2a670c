#include "engine/xirr.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace varnel {

namespace {

using XirrKind = XirrError::Kind;

// The search runs over x = ln(1 + r): there the sum is a plain sum of exponentials, smooth over
// the whole range, with both bounds at finite places.
constexpr double kGridStep = 0.1;
// Width in rate of the final bracket; its midpoint is then well within 1e-9 of the root.
constexpr double kRateTolerance = 1e-10;
// Bisection alone needs under 60 steps from the widest bracket; this only stops a loop gone wrong.
constexpr int kMaxSteps = 200;

double min_x() { return std::log1p(kXirrMinRate); }
double max_x() { return std::log1p(kXirrMaxRate); }

// The net amount of one day, `years` after the earliest day.
struct Term {
  double years;
  double amount;
};

// The sum and its slope in x, both scaled by the same positive factor.
struct Point {
  double x;
  double value;
  double slope;
};

class PresentValue {
 public:
  explicit PresentValue(std::vector<Term> terms) : terms_(std::move(terms)), span_(terms_.back().years) {}

  // Scaled so the largest exponent is 0: no term overflows even over centuries at −99.99 %, and
  // neither the sign of the sum nor the Newton step value / slope changes.
  Point at(double x) const {
    const double shift = x < 0 ? -x * span_ : 0;
    double value = 0;
    double slope = 0;
    for (const Term& t : terms_) {
      const double term = t.amount * std::exp(-t.years * x - shift);
      value += term;
      slope -= t.years * term;
    }
    return {x, value, slope};
  }

 private:
  std::vector<Term> terms_;
  double span_;
};

bool opposite(double a, double b) { return (a < 0 && b > 0) || (a > 0 && b < 0); }

// Same-day flows merged, days without net money left out, in date order.
std::vector<Term> net_terms(std::span<const CashFlow> flows) {
  std::vector<std::pair<std::int64_t, double>> days;
  days.reserve(flows.size());
  for (const CashFlow& f : flows) days.emplace_back(day_number(f.date), static_cast<double>(f.amount_minor));
  std::sort(days.begin(), days.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::pair<std::int64_t, double>> merged;
  for (const auto& [day, amount] : days) {
    if (!merged.empty() && merged.back().first == day) {
      merged.back().second += amount;
    } else {
      merged.emplace_back(day, amount);
    }
  }
  std::erase_if(merged, [](const auto& d) { return d.second == 0; });
  std::vector<Term> terms;
  terms.reserve(merged.size());
  for (const auto& [day, amount] : merged) {
    terms.push_back({static_cast<double>(day - merged.front().first) / 365.0, amount});
  }
  return terms;
}

// The first pair of neighbouring grid points, walking from x = 0 towards `bound`, between which
// the sum changes sign; a point where it is exactly zero comes back as both ends.
std::optional<std::pair<Point, Point>> bracket_from_zero(const PresentValue& pv, const Point& zero, double bound) {
  const double step = bound > 0 ? kGridStep : -kGridStep;
  Point previous = zero;
  for (int k = 1;; ++k) {
    const double x = std::abs(k * step) >= std::abs(bound) ? bound : k * step;
    const Point here = pv.at(x);
    if (here.value == 0) return std::pair{here, here};
    if (opposite(previous.value, here.value)) return std::pair{previous, here};
    if (x == bound) return std::nullopt;
    previous = here;
  }
}

// Newton steps kept inside the bracket [lo, hi]; a step that would leave it, or a bracket that
// has not halved in two steps, falls back to bisection.
double refine(const PresentValue& pv, Point lo, Point hi) {
  if (lo.x > hi.x) std::swap(lo, hi);
  const double lo_value = lo.value;
  double x = lo.x + (hi.x - lo.x) / 2;
  double width_before = hi.x - lo.x;
  double width_two_before = width_before;
  for (int step = 0; step < kMaxSteps; ++step) {
    // The rate-width of [lo, hi] is at most e^hi times its width in x.
    if (std::exp(hi.x) * (hi.x - lo.x) <= kRateTolerance) break;
    const Point here = pv.at(x);
    if (here.value == 0) return x;
    if (opposite(here.value, lo_value)) {
      hi = here;
    } else {
      lo = here;
    }
    const double middle = lo.x + (hi.x - lo.x) / 2;
    const double width = hi.x - lo.x;
    double next = here.x - here.value / here.slope;
    if (!(next > lo.x && next < hi.x) || width > width_two_before / 2) {
      next = middle;
    } else {
      // Newton closes in from one side; a step just past the root closes the other side too.
      const double close = kRateTolerance / std::exp(hi.x) / 2;
      if (std::abs(next - here.x) < close) next = here.x + std::copysign(close, next - here.x);
      if (!(next > lo.x && next < hi.x)) next = middle;
    }
    width_two_before = width_before;
    width_before = width;
    if (next <= lo.x || next >= hi.x) break;  // lo and hi are neighbouring doubles
    x = next;
  }
  return lo.x + (hi.x - lo.x) / 2;
}

std::unexpected<XirrError> fail(XirrKind kind) { return std::unexpected(XirrError{kind}); }

}  // namespace

std::string XirrError::message() const {
  switch (kind) {
    case XirrKind::TooFewFlows:
      return "XIRR needs at least two cash flows";
    case XirrKind::NoSignChange:
      return "XIRR needs money both put in and taken out: at least one negative and one positive cash flow";
    case XirrKind::OneDay:
      return "XIRR needs cash flows on at least two different days";
    case XirrKind::NoRate:
      return "no yearly rate between \u221299.99 % and +10,000 % fits these cash flows";
  }
  return {};
}

std::expected<double, XirrError> xirr(std::span<const CashFlow> flows) {
  if (flows.size() < 2) return fail(XirrKind::TooFewFlows);
  const bool any_in = std::any_of(flows.begin(), flows.end(), [](const CashFlow& f) { return f.amount_minor < 0; });
  const bool any_out = std::any_of(flows.begin(), flows.end(), [](const CashFlow& f) { return f.amount_minor > 0; });
  if (!any_in || !any_out) return fail(XirrKind::NoSignChange);
  const auto first_moving =
      std::find_if(flows.begin(), flows.end(), [](const CashFlow& f) { return f.amount_minor != 0; });
  const bool one_day = std::all_of(flows.begin(), flows.end(), [&](const CashFlow& f) {
    return f.amount_minor == 0 || f.date == first_moving->date;
  });
  if (one_day) return fail(XirrKind::OneDay);

  // Flows that cancel out within their days can leave no change of sign at all: nothing fits.
  std::vector<Term> terms = net_terms(flows);
  const bool mixed = std::any_of(terms.begin(), terms.end(), [](const Term& t) { return t.amount < 0; }) &&
                     std::any_of(terms.begin(), terms.end(), [](const Term& t) { return t.amount > 0; });
  if (!mixed) return fail(XirrKind::NoRate);
  const PresentValue pv(std::move(terms));

  const Point zero = pv.at(0);
  if (zero.value == 0) return 0.0;
  // Search first on the side a Newton step from 0 % points to, then on the other.
  const bool upwards_first = !(zero.value / zero.slope > 0);
  auto found = bracket_from_zero(pv, zero, upwards_first ? max_x() : min_x());
  if (!found) found = bracket_from_zero(pv, zero, upwards_first ? min_x() : max_x());
  if (!found) return fail(XirrKind::NoRate);
  const double x = found->first.x == found->second.x ? found->first.x : refine(pv, found->first, found->second);
  return std::clamp(std::expm1(x), kXirrMinRate, kXirrMaxRate);
}

}  // namespace varnel
