#pragma once
// Browser mode: the page and the command bridge over HTTP on 127.0.0.1 only.
//   GET  /<path>            embedded page files, unknown paths -> index.html
//   POST /ipc/<command>     bearer token + Host/Origin checks -> {"ok": v} or {"error": text}
//   POST /shell/<facility>  same checks, browser-mode shell facilities
// Command bodies run one at a time under one dispatch mutex. A request with a body is refused
// from its headers alone (Host, Origin, token, Content-Encoding, declared length) before any
// body byte is read; bodies stop at kMaxRequestBody whatever their framing. Slow clients are
// kept off the workers by the connection layer (web_connections.h).

#include <cstdint>
#include <expected>
#include <memory>
#include <string>

namespace varnel {

struct StorageState;
class CommandTable;

inline constexpr int kDefaultWebPort = 47830;
inline constexpr std::size_t kMaxRequestBody = 64u * 1024 * 1024;

class WebServer {
 public:
  // Bodies of commands receive `storage`; it must outlive the server.
  WebServer(const CommandTable& table, StorageState* storage);
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // port < 0: 47830 when free, else any free port; 0: any free port; N: exactly N.
  // Returns the bound port or a text saying why it could not bind.
  std::expected<int, std::string> bind(int port);

  // Serves until stop() is called from another thread; returns at once when stop() came first.
  void run();
  // From any thread, before or while run() runs: run() then ends.
  void stop();

  const std::string& token() const;
  std::string address() const;  // http://127.0.0.1:{port}/#token={token}

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// 32 random bytes as lowercase hex.
std::string new_session_token();

}  // namespace varnel
