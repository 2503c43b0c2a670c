#pragma once
// For the tests that start the built browser-mode program: its one ready line.

#include <signal.h>
#include <sys/wait.h>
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

// Starts `binary --port 0 --no-open` with `data_dir` as its portable data folder and reads its
// ready line; returns the child's id, or -1 when it could not be started.
inline pid_t start_web_program(const char* binary, const std::string& data_dir, ReadyLine& ready) {
  int out[2];
  if (pipe(out) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    setenv("VARNEL_DATA_DIR", data_dir.c_str(), 1);
    execl(binary, binary, "--port", "0", "--no-open", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  if (pid < 0) {
    close(out[0]);
    return -1;
  }
  ready = read_ready_line(out[0]);
  return pid;
}

inline void stop_web_program(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

}  // namespace varnel::test
