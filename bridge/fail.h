#pragma once
// The failing return of a std::expected<T, std::string>, written short so that refusals read
// as one line: `if (!ok) return fail(ok.error());`.

#include <expected>
#include <string>

namespace varnel {

inline std::unexpected<std::string> fail(std::string text) { return std::unexpected(std::move(text)); }

}  // namespace varnel
