#include "host/web_server.h"

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <span>
#include <stdexcept>

#include "bridge/args.h"
#include "bridge/commands.h"
#include "bridge/hex.h"
#include "bridge/secret_text.h"
#include "host/assets.h"
#include "host/facilities.h"

namespace varnel {
namespace {

void security_headers(httplib::Response& res) {
  for (const auto& [name, value] : kSecurityHeaders) res.set_header(std::string(name), std::string(value));
}

bool accepts_brotli(const httplib::Request& req) {
  const std::string accept = req.get_header_value("Accept-Encoding");
  std::size_t pos = 0;
  while (pos < accept.size()) {
    std::size_t end = accept.find(',', pos);
    if (end == std::string::npos) end = accept.size();
    std::string item = accept.substr(pos, end - pos);
    pos = end + 1;
    const auto first = item.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    item.erase(0, first);
    const auto semi = item.find(';');
    std::string coding = item.substr(0, semi);
    while (!coding.empty() && (coding.back() == ' ' || coding.back() == '\t')) coding.pop_back();
    if (coding != "br") continue;
    if (semi != std::string::npos) {
      const auto q = item.find("q=", semi);
      if (q != std::string::npos && std::strtod(item.c_str() + q + 2, nullptr) <= 0.0) return false;
    }
    return true;
  }
  return false;
}

bool equal_secret(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

std::string new_session_token() {
  unsigned char bytes[32];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("random source unavailable");
  std::string out = hex_encode(bytes);
  OPENSSL_cleanse(bytes, sizeof bytes);
  return out;
}

struct WebServer::Impl {
  const CommandTable& table;
  StorageState* storage;
  httplib::Server server;
  std::string token = new_session_token();
  int port = 0;
  std::mutex dispatch_mutex;
  FacilityTable facilities;
  // run() and stop() meet here: the library's stop() does nothing until its listen loop has
  // begun, so a stop that comes first must still end the run.
  std::mutex run_mutex;
  std::condition_variable run_changed;
  bool stop_requested = false;
  bool running = false;

  Impl(const CommandTable& t, StorageState* s) : table(t), storage(s) {
    register_shared_facilities(facilities, &open_external_url);
  }

  // 403 for a foreign Host or Origin (another site in the browser, DNS rebinding), 401
  // without the session's token. Nothing else is revealed.
  bool admit(const httplib::Request& req, httplib::Response& res) {
    const std::string host = req.get_header_value("Host");
    const std::string port_text = std::to_string(port);
    if (host != "127.0.0.1:" + port_text && host != "localhost:" + port_text) {
      res.status = 403;
      return false;
    }
    if (req.has_header("Origin") && req.get_header_value("Origin") != "http://" + host) {
      res.status = 403;
      return false;
    }
    const std::string auth = req.get_header_value("Authorization");
    static constexpr std::string_view kBearer = "Bearer ";
    if (auth.size() <= kBearer.size() || auth.compare(0, kBearer.size(), kBearer) != 0 ||
        !equal_secret(auth.substr(kBearer.size()), token)) {
      res.status = 401;
      return false;
    }
    return true;
  }

  // Reads the body as one JSON object or answers 400.
  std::optional<Json> object_body(const httplib::Request& req, httplib::Response& res) {
    auto parsed = parse_json_body(req.body);
    if (!parsed || !parsed->is_object()) {
      res.status = 400;
      res.set_content(parsed ? "request body must be a JSON object" : parsed.error(), "text/plain; charset=utf-8");
      return std::nullopt;
    }
    return std::move(*parsed);
  }

  static void answer(httplib::Response& res, const CommandOutcome& outcome) {
    std::string body;
    if (outcome) {
      // Large row sets arrive as text already; copy them once, into the answer.
      const auto* raw = std::get_if<RawJson>(&*outcome);
      const std::string value = raw ? std::string() : to_json_text(*outcome);
      const std::string& text = raw ? raw->text() : value;
      body.reserve(text.size() + 8);
      body.append("{\"ok\":").append(text).append("}");
    } else {
      body = "{\"error\":" + Json(outcome.error()).dump(-1, ' ', false, Json::error_handler_t::replace) + "}";
    }
    res.status = 200;
    res.set_header("Cache-Control", "no-store");
    // Sent as is: compressing answers on the loopback only costs time (tens of seconds for a
    // large row set), and a sized content provider is never compressed by the library.
    const std::size_t size = body.size();
    auto shared = std::make_shared<std::string>(std::move(body));
    res.set_content_provider(size, "application/json",
                             [shared](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                               return sink.write(shared->data() + offset, length);
                             });
  }

  void install_routes() {
    server.set_payload_max_length(kMaxRequestBody);
    httplib::Headers defaults;
    for (const auto& [name, value] : std::span(kSecurityHeaders).subspan(1)) defaults.emplace(name, value);
    server.set_default_headers(std::move(defaults));

    server.Get(R"(/.*)", [](const httplib::Request& req, httplib::Response& res) {
      security_headers(res);
      const ServedAsset served = find_asset(req.path);
      const EmbeddedAsset& asset = *served.asset;
      res.set_header("Vary", "Accept-Encoding");
      res.set_header("Cache-Control", asset.path == "/index.html" ? "no-cache" : "max-age=31536000, immutable");
      if (accepts_brotli(req)) {
        res.set_header("Content-Encoding", "br");
        // A sized content provider is sent as is; the library compresses only plain bodies.
        const std::string_view bytes = asset.brotli;
        res.set_content_provider(bytes.size(), std::string(served.content_type),
                                 [bytes](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                   return sink.write(bytes.data() + offset, length);
                                 });
        return;
      }
      auto raw = decompress_asset(asset);
      if (!raw) {
        res.status = 500;
        res.set_content(raw.error(), "text/plain; charset=utf-8");
        return;
      }
      const std::size_t size = raw->size();
      auto shared = std::make_shared<std::string>(std::move(*raw));
      res.set_content_provider(size, std::string(served.content_type),
                               [shared](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 return sink.write(shared->data() + offset, length);
                               });
    });

    server.Post(R"(/ipc/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
      if (!admit(req, res)) return;
      auto args = object_body(req, res);
      if (!args) return;
      const std::string name = req.matches[1];
      std::lock_guard lock(dispatch_mutex);
      const bool known = dispatch_command(table, storage, name, *args,
                                          [&res](const CommandOutcome& outcome) { answer(res, outcome); });
      if (!known) answer(res, std::unexpected(unknown_command_text(name)));
      // A passphrase may have travelled in either. The library hands the request over as const,
      // but it owns a mutable one and reads the body no more.
      wipe_json(*args);
      wipe_text(const_cast<std::string&>(req.body));
    });

    server.Post(R"(/shell/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
      if (!admit(req, res)) return;
      auto args = object_body(req, res);
      if (!args) return;
      const std::string name = req.matches[1];
      const bool known =
          run_facility(facilities, name, *args, [&res](const CommandOutcome& outcome) { answer(res, outcome); });
      if (!known) answer(res, std::unexpected(unknown_facility_text(name)));
    });
  }
};

WebServer::WebServer(const CommandTable& table, StorageState* storage)
    : impl_(std::make_unique<Impl>(table, storage)) {
  // Answers go out as headers then body; with Nagle's algorithm the body would wait for the
  // client's delayed acknowledgement (about 40 ms) on every kept-alive call.
  impl_->server.set_tcp_nodelay(true);
  impl_->install_routes();
}

WebServer::~WebServer() = default;

std::expected<int, std::string> WebServer::bind(int port) {
  auto& s = impl_->server;
  if (port < 0) {
    if (s.bind_to_port("127.0.0.1", kDefaultWebPort)) {
      impl_->port = kDefaultWebPort;
      return impl_->port;
    }
    port = 0;
  }
  if (port == 0) {
    const int bound = s.bind_to_any_port("127.0.0.1");
    if (bound <= 0) return std::unexpected(std::string("could not listen on 127.0.0.1"));
    impl_->port = bound;
    return bound;
  }
  if (!s.bind_to_port("127.0.0.1", port)) {
    return std::unexpected("could not listen on 127.0.0.1:" + std::to_string(port));
  }
  impl_->port = port;
  return port;
}

void WebServer::run() {
  {
    std::lock_guard lock(impl_->run_mutex);
    if (impl_->stop_requested) return;
    impl_->running = true;
  }
  impl_->server.listen_after_bind();
  {
    std::lock_guard lock(impl_->run_mutex);
    impl_->running = false;
  }
  impl_->run_changed.notify_all();
}

void WebServer::stop() {
  std::unique_lock lock(impl_->run_mutex);
  impl_->stop_requested = true;
  // Between run() starting and the library's loop beginning, its stop() is a no-op: ask once
  // the loop runs, then wait for run() to end.
  while (impl_->running) {
    if (impl_->server.is_running()) {
      impl_->server.stop();
      impl_->run_changed.wait(lock, [this] { return !impl_->running; });
      break;
    }
    impl_->run_changed.wait_for(lock, std::chrono::milliseconds(1));
  }
}
const std::string& WebServer::token() const { return impl_->token; }
std::string WebServer::address() const {
  return "http://127.0.0.1:" + std::to_string(impl_->port) + "/#token=" + impl_->token;
}

}  // namespace varnel
