#pragma once
// For the tests that start the built browser-mode program: its one ready line.

#include <unistd.h>

#include <optional>
#include <regex>
#include <string>

namespace varnel::test {

struct ReadyLine {
  std::string text;  // as printed, without the newline
  int port = 0;
  std::string token;
};

// Reads the first line the program prints on `fd` (until a newline or the end) and closes `fd`.
// The port and token are filled only when the line is exactly the ready line.
inline ReadyLine read_ready_line(int fd) {
  ReadyLine ready;
  char c;
  while (read(fd, &c, 1) == 1 && c != '\n') ready.text += c;
  close(fd);
  std::smatch m;
  if (std::regex_match(ready.text, m,
                       std::regex(R"(Varnel is running at http://127\.0\.0\.1:(\d+)/#token=([0-9a-f]{64}))"))) {
    ready.port = std::stoi(m[1]);
    ready.token = m[2];
  }
  return ready;
}

}  // namespace varnel::test
