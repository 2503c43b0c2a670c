// The secure random source on Linux: the kernel's, through getrandom.

#include <sys/random.h>

#include <cerrno>

#include "bridge/os_error.h"
#include "storage/keys.h"

namespace varnel {

std::expected<void, std::string> secure_random(std::span<unsigned char> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = getrandom(out.data() + done, out.size() - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error_message(errno));
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace varnel
