#include "server/web_server.h"

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>

#include "bridge/args.h"
#include "bridge/commands.h"
#include "bridge/hex.h"
#include "bridge/secret_text.h"
#include "host/assets.h"
#include "host/facilities.h"
#include "server/web_connections.h"

namespace varnel {
namespace {

// Browser mode sends the policy with page files and the other two with every answer, as the
// server's defaults: set once each.
void page_headers(httplib::Response& res) {
  const auto& [name, value] = kSecurityHeaders.front();
  res.set_header(std::string(name), std::string(value));
}

httplib::Headers every_answer_headers() {
  httplib::Headers defaults;
  for (const auto& [name, value] : std::span(kSecurityHeaders).subspan(1)) defaults.emplace(name, value);
  return defaults;
}

// What one request may read after its headers: the largest body, and as much again for the
// framing of a chunked one.
constexpr std::size_t kRequestReadBudget = 2 * kMaxRequestBody + 64 * 1024;

ConnectionLimits web_limits() {
  ConnectionLimits limits;
  limits.request_bytes = kRequestReadBudget;
  return limits;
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
  ConnectionServer server{web_limits()};
  std::string token = new_session_token();
  int port = 0;
  std::mutex dispatch_mutex;
  FacilityTable facilities;

  Impl(const CommandTable& t, StorageState* s) : table(t), storage(s) {
    register_shared_facilities(facilities, &open_external_url);
  }

  // Decides a request that carries a body from its headers alone, before any body byte is read:
  // 403 for a foreign Host or Origin (another site in the browser, DNS rebinding), 401 without
  // the session's token, 415 for an encoded body (the page never sends one, and unpacking
  // happens before anything else could stop it), 413 for a declared length above the limit.
  // Nothing else is revealed.
  std::optional<int> refusal(const httplib::Request& req) const {
    const std::string host = req.get_header_value("Host");
    const std::string port_text = std::to_string(port);
    if (host != "127.0.0.1:" + port_text && host != "localhost:" + port_text) return 403;
    if (req.has_header("Origin") && req.get_header_value("Origin") != "http://" + host) return 403;
    const std::string auth = req.get_header_value("Authorization");
    static constexpr std::string_view kBearer = "Bearer ";
    if (auth.size() <= kBearer.size() || auth.compare(0, kBearer.size(), kBearer) != 0 ||
        !equal_secret(auth.substr(kBearer.size()), token)) {
      return 401;
    }
    if (req.has_header("Content-Encoding")) return 415;
    if (req.has_header("Content-Length")) {
      const std::string length = req.get_header_value("Content-Length");
      if (length.empty() || length.size() > 19 || length.find_first_not_of("0123456789") != std::string::npos) {
        return 400;
      }
      if (std::stoull(length) > kMaxRequestBody) return 413;
    }
    return std::nullopt;
  }

  // The page (it has the token) may send a whole refused body and read the answer afterwards;
  // anyone else is not read.
  static std::size_t drop_allowance(int status) { return status == 401 || status == 403 ? 0 : kRequestReadBudget; }

  static bool carries_body(const httplib::Request& req) {
    return req.has_header("Transfer-Encoding") ||
           (req.has_header("Content-Length") && req.get_header_value("Content-Length") != "0");
  }

  // Reads the body up to the limit, whatever its framing; answers 413 or 400 when it cannot.
  static std::optional<std::string> read_body(const httplib::ContentReader& reader, httplib::Response& res) {
    std::string body;
    bool too_large = false;
    const bool complete = reader([&](const char* data, std::size_t size) {
      if (size > kMaxRequestBody - body.size()) {
        too_large = true;
        return false;
      }
      body.append(data, size);
      return true;
    });
    if (!complete) {
      res.status = too_large ? 413 : 400;
      ConnectionServer::close_after_answer(kRequestReadBudget);
      return std::nullopt;
    }
    return body;
  }

  // Reads the body as one JSON object or answers 400.
  std::optional<Json> object_body(const httplib::ContentReader& reader, httplib::Response& res) {
    const auto body = read_body(reader, res);
    if (!body) return std::nullopt;
    auto parsed = parse_json_body(*body);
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
    server.set_default_headers(every_answer_headers());
    // Only page files may be asked for without the token, and they take no body.
    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      if (req.method == "GET" || req.method == "HEAD") {
        if (carries_body(req)) ConnectionServer::close_after_answer();
        return httplib::Server::HandlerResponse::Unhandled;
      }
      if (const auto status = refusal(req)) {
        res.status = *status;
        ConnectionServer::close_after_answer(drop_allowance(*status));
        return httplib::Server::HandlerResponse::Handled;
      }
      return httplib::Server::HandlerResponse::Unhandled;
    });
    server.set_expect_100_continue_handler([this](const httplib::Request& req, httplib::Response& res) {
      if (req.method == "GET" || req.method == "HEAD") return 100;
      const auto status = refusal(req);
      if (!status) return 100;
      res.status = *status;
      ConnectionServer::close_after_answer(drop_allowance(*status));
      return *status;
    });

    server.Get(R"(/.*)", [](const httplib::Request& req, httplib::Response& res) {
      page_headers(res);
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

    // The pre-routing handler has admitted the request before these run.
    server.Post(R"(/ipc/([^/]+))", [this](const httplib::Request& req, httplib::Response& res,
                                         const httplib::ContentReader& reader) {
      auto args = object_body(reader, res);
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

    server.Post(R"(/shell/([^/]+))", [this](const httplib::Request& req, httplib::Response& res,
                                           const httplib::ContentReader& reader) {
      auto args = object_body(reader, res);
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

void WebServer::run() { impl_->server.serve(); }
void WebServer::stop() { impl_->server.stop_serving(); }
const std::string& WebServer::token() const { return impl_->token; }
std::string WebServer::address() const {
  return "http://127.0.0.1:" + std::to_string(impl_->port) + "/#token=" + impl_->token;
}

}  // namespace varnel
