// The secure random source on Windows: the system's preferred generator.

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <cstdio>
#include <limits>

#include "storage/keys.h"

namespace varnel {

std::expected<void, std::string> secure_random(std::span<unsigned char> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    // The length parameter is 32 bits wide, so a larger span is filled in pieces: 5 GiB takes
    // 4294967295 bytes, then the remaining 1073741825.
    const ULONG n = static_cast<ULONG>(std::min<std::size_t>(out.size() - done, std::numeric_limits<ULONG>::max()));
    const NTSTATUS status = ::BCryptGenRandom(nullptr, out.data() + done, n, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    // Failure codes are negative as an NTSTATUS. After one, the span may be partly filled and must
    // not be used.
    if (status < 0) {
      char text[64];
      std::snprintf(text, sizeof text, "the system random source failed (status 0x%08lx)",
                    static_cast<unsigned long>(status));
      return std::unexpected(std::string(text));
    }
    done += n;
  }
  return {};
}

}  // namespace varnel
