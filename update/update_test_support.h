/*
 * Builds what an update test needs outside the updater: files, keys, signatures and an HTTP
 * server. A test makes a TempFolder, creates a SigningKey inside it, signs a file there and puts
 * the same bytes on a LocalReleaseHost, whose url() then goes into the feed or the offer. Both
 * SigningKey classes have the same public methods, so tests compile unchanged on either platform.
 * The host answers on its own thread, so its maps and request log are shared with the test under
 * one mutex.
 */
#pragma once
// Test helpers: minisign keys and signatures in a temporary folder that is removed afterwards,
// and a release host on loopback. On Linux the keys and signatures are the minisign program's
// own; Windows has no such program, so there the tests make them in the same format with
// libsodium (minisign_test, on Linux, holds the two formats together).

#include <httplib.h>
#include <sodium.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bridge/test_os.h"

namespace varnel::testing_support {

// Binary mode keeps Windows from changing line ends, which would break byte comparisons and
// signatures. A file that cannot be opened reads as "".
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces what the file held before. Binary mode writes "\n" as one byte on Windows too, so the
// bytes on disk are the bytes that get signed.
inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string to_base64(const std::string& bytes) {
  // sodium_init returns 1 when the library is already set up, so calling it each time is harmless;
  // only a negative result is a failure.
  if (sodium_init() < 0) std::abort();
  // The encoded length counts a closing NUL that sodium_bin2base64 writes. Three bytes need 5
  // characters here, and the resize below drops the NUL to leave 4.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}

// Makes one shell word for std::system. Inside single quotes only the quote itself is special, so
// it is written as close, escaped quote, reopen: a'b becomes 'a'\''b'.
inline std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

class TempFolder {
 public:
  explicit TempFolder(const std::string& stem) : path_(varnel::test::make_scratch_folder(stem + "-")) {}
  ~TempFolder() {
    std::error_code ec;
    // A test may have taken away write permission, which would stop the removal, so the owner's
    // rights come back first. Both calls take an error_code because a destructor must not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

#ifndef _WIN32
// One key pair made by the minisign program.
class SigningKey {
 public:
  SigningKey(const std::filesystem::path& folder, const std::string& name)
      : pub_(folder / (name + ".pub")), sec_(folder / (name + ".key")) {
    // -G makes a key pair and -W leaves the secret key without a password, since a prompt would
    // hang the test. The output is dropped, so a failure shows only through ok().
    const std::string cmd =
        "minisign -G -W -p " + quoted(pub_.string()) + " -s " + quoted(sec_.string()) + " >/dev/null 2>&1";
    ok_ = std::system(cmd.c_str()) == 0;
  }
  bool ok() const { return ok_; }
  // The setting's form: Base64 of the public-key file.
  std::string public_key_setting() const { return to_base64(read_file(pub_)); }
  std::string public_key_file() const { return read_file(pub_); }

  // The signature file's text for `file`, or "" when minisign failed.
  std::string sign(const std::filesystem::path& file, const std::string& trusted_comment, bool legacy = false) const {
    // The signature stays beside the signed file after the call, so a test can read it back and
    // edit it.
    const auto sig = file.string() + ".minisig";
    // Without -l minisign signs a hash of the file; with it, the file's own bytes.
    const std::string cmd = "minisign -S " + std::string(legacy ? "-l " : "") + "-s " + quoted(sec_.string()) + " -t " +
                            quoted(trusted_comment) + " -x " + quoted(sig) + " -m " + quoted(file.string()) +
                            " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return "";
    return read_file(sig);
  }

 private:
  std::filesystem::path pub_;
  std::filesystem::path sec_;
  bool ok_ = false;
};
#else
// One key pair in minisign's format, made in the process.
class SigningKey {
 public:
  SigningKey(const std::filesystem::path& folder, const std::string& name) : pub_(folder / (name + ".pub")) {
    if (sodium_init() < 0) std::abort();
    crypto_sign_keypair(public_key_, secret_key_);
    // The id is random and not derived from the key. It goes into the key file and into each
    // signature, which is how a reader tells that the two belong together.
    randombytes_buf(key_id_, sizeof key_id_);
    // The encoded part is 2 bytes of algorithm, 8 of id and 32 of key: 42 bytes, or 56 Base64
    // characters.
    write_file(pub_, "untrusted comment: minisign public key\n" + to_base64("Ed" + id() + bytes(public_key_)) + "\n");
  }
  bool ok() const { return true; }
  std::string public_key_setting() const { return to_base64(read_file(pub_)); }
  std::string public_key_file() const { return read_file(pub_); }

  // The signature file's text for `file`, also written beside it as FILE.minisig.
  std::string sign(const std::filesystem::path& file, const std::string& trusted_comment, bool legacy = false) const {
    std::string signed_bytes = read_file(file);
    // The default form signs the 64-byte BLAKE2b hash and is marked "ED"; the legacy form signs
    // the file's bytes and is marked "Ed". The mark must agree with what was signed, or a reader
    // checks the signature against the wrong message.
    if (!legacy) {
      unsigned char hash[crypto_generichash_BYTES_MAX];
      crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(signed_bytes.data()),
                         signed_bytes.size(), nullptr, 0);
      signed_bytes = bytes(hash);
    }
    const std::string signature = detached(signed_bytes);
    // Four lines: a free comment, the signature of the build, the trusted comment, and a second
    // signature. The second one covers the first signature's 64 bytes followed by the comment's
    // text without its "trusted comment: " label, so neither can be changed or swapped alone.
    const std::string text = "untrusted comment: signature from the tests' key\n" +
                             to_base64(std::string(legacy ? "Ed" : "ED") + id() + signature) +
                             "\ntrusted comment: " + trusted_comment + "\n" +
                             to_base64(detached(signature + trusted_comment)) + "\n";
    auto signature_file = file;
    signature_file += ".minisig";
    write_file(signature_file, text);
    return text;
  }

 private:
  // Taking the array by reference lets N be its full size, so zero bytes inside a key or hash are
  // kept. A plain pointer would not bind here.
  template <std::size_t N>
  static std::string bytes(const unsigned char (&data)[N]) {
    return std::string(reinterpret_cast<const char*>(data), N);
  }
  std::string id() const { return bytes(key_id_); }
  std::string detached(const std::string& message) const {
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         secret_key_);
    return bytes(sig);
  }

  std::filesystem::path pub_;
  unsigned char public_key_[crypto_sign_PUBLICKEYBYTES] = {};
  unsigned char secret_key_[crypto_sign_SECRETKEYBYTES] = {};
  unsigned char key_id_[8] = {};
};
#endif

// A release host on 127.0.0.1: paths answer fixed bodies (or a status); "/stream/..." sends its
// body without announcing the length; a redirect answers 302 with its Location. It keeps what
// was asked of it.
class LocalReleaseHost {
 public:
  struct Request {
    std::string path;
    std::string user_agent;
  };

  LocalReleaseHost() {
    server_.Get(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      // Logged before any answer is chosen, so redirected and unknown paths are counted too.
      requests_.push_back({req.path, req.get_header_value("User-Agent")});
      if (const auto to = redirects_.find(req.path); to != redirects_.end()) {
        res.set_redirect(to->second, 302);
        return;
      }
      const auto it = files_.find(req.path);
      if (it == files_.end()) {
        res.status = 404;
        res.set_content("<html><body>Not Found</body></html>", "text/html");
        return;
      }
      if (req.path.starts_with("/stream/")) {
        // The provider runs after this handler has returned and released the lock, so it carries
        // its own copy of the body instead of a reference into files_.
        const std::string body = it->second;
        // Called again with a growing offset until done(). Pieces hold at most 4096 bytes: a body
        // of 300015 bytes goes out as 73 full pieces and one of 1007.
        res.set_chunked_content_provider("application/octet-stream", [body](size_t offset, httplib::DataSink& sink) {
          if (offset < body.size()) {
            sink.write(body.data() + offset, std::min<size_t>(4096, body.size() - offset));
          } else {
            sink.done();
          }
          return true;
        });
        return;
      }
      res.set_content(it->second, "application/octet-stream");
    });
    // The system picks a free port, so tests running side by side do not collide. Binding before
    // the thread starts means port_ is set before url() can be called.
    port_ = server_.bind_to_any_port("127.0.0.1");
    // listen_after_bind blocks until stop(), so it needs its own thread. The constructor then
    // waits for the server to run, so a test's first request finds it ready.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ~LocalReleaseHost() {
    // Stop comes before join, because the thread ends only when listening does.
    server_.stop();
    thread_.join();
  }
  void put(const std::string& path, const std::string& body) {
    std::lock_guard lock(mutex_);
    files_[path] = body;
  }
  void redirect(const std::string& path, const std::string& location) {
    std::lock_guard lock(mutex_);
    redirects_[path] = location;
  }
  // Returns a copy made under the lock, so the caller can walk it while the server still answers.
  std::vector<Request> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  // `path` must start with "/", since it follows the port directly.
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  httplib::Server server_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> files_;
  std::map<std::string, std::string> redirects_;
  std::vector<Request> requests_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace varnel::testing_support
