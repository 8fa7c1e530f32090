#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "launcher/core/progress_receiver.h"
#include "launcher/core/remote_listing.h"

namespace trevik {

struct FtpParameters {
  std::string host;
  std::string user;
  std::string password;
  int port = 21;
  bool utf8 = true;  // remote names in UTF-8 (else in CP949)
  bool passive = true;
  bool use_tls = false;  // explicit TLS (AUTH TLS) for commands and data; required when set
  std::string ca_file;   // certificates to check the server with; empty: the system's
  long connect_timeout_s = 15;
  long stall_timeout_s = 30;  // a transfer or a reply without a byte for this long fails
  // Every operation ends by this moment at the latest, however the server trickles.
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
};

// Milliseconds of a free-running 32-bit counter; only differences are used.
using TickSource = std::function<std::uint32_t()>;

// One connection to the update server. Every operation reconnects with the stored
// parameters when the connection is not open (or the server closed it); the progress
// window is kept across reconnects. Files are read in passive mode in 65,536-byte blocks.
class FtpDownloader {
 public:
  static constexpr std::size_t kBlockSize = 65536;

  FtpDownloader();
  ~FtpDownloader();
  FtpDownloader(const FtpDownloader&) = delete;
  FtpDownloader& operator=(const FtpDownloader&) = delete;

  // Closes any open connection, stores the parameters and opens the connection (logs in).
  bool Connect(const FtpParameters& parameters, ProgressReceiver* receiver);
  void Disconnect();
  bool IsConnected() const { return handle_ != nullptr; }

  // Lists a folder (normalised first) into name → size and folder flag. Remote paths are
  // normalised the same way: backslashes and doubled "/" become one "/".
  bool ListFolder(const std::string& folder, RemoteListing& entries);

  // The size of a remote file found by listing its folder (MLSD); a server that does not
  // know MLSD is asked with SIZE. False when it is not there or is a folder.
  bool RemoteFileSize(const std::string& remote_path, std::uint64_t& size);

  // Reads a small remote file (at most `limit` bytes) into memory, without progress.
  bool ReadSmallFile(const std::string& remote_path, std::string& content,
                     std::size_t limit = 65536);

  // Downloads the remote file into a temporary file beside local_path. Only a transfer that
  // delivered exactly the expected size (the server's size, which must equal
  // `expected_size` when one is given: a transfer is broken off at the first byte beyond
  // it), and that `accept` (when given) approves, replaces local_path by one rename, after
  // which the folder is flushed. The new file gets mode 0755 (programs; never setuid,
  // setgid or writable by others). Anything else removes the temporary file and leaves
  // local_path untouched. After every block, and after the last (empty) read, the receiver
  // gets the progress and handles its events.
  static constexpr std::uint64_t kAnySize = ~std::uint64_t{0};
  bool Download(const std::string& remote_path, const std::string& local_path,
                const std::function<bool(const std::string& temporary_path)>& accept = {},
                std::uint64_t expected_size = kAnySize);

  // Why the last operation failed, for the log; the server's last reply.
  const std::string& last_error() const { return last_error_; }
  const std::string& last_response() const { return replies_.last; }

  // True when the last operation was broken off because the operator closed the window.
  bool cancelled() const { return cancelled_; }

  // Connections opened so far (logins), counting reconnects.
  int connections_opened() const { return replies_.greetings; }

  void SetTickSource(TickSource ticks) { ticks_ = std::move(ticks); }

  // Called by the transfer; public only for the library's C callbacks.
  struct Transfer;
  struct Replies {
    std::string last;          // the server's last reply line
    int greetings = 0;         // "220" greetings: one per control connection opened
    bool in_greeting = false;  // inside a multi-line greeting
  };
  // Called by the library while an operation waits or transfers.
  bool KeepGoing();

 private:
  bool EnsureConnected();
  bool OpenHandle();
  bool Perform(const std::string& url, Transfer* transfer, const char* custom_request,
               bool no_body);
  bool SizeCommand(const std::string& remote_path, std::uint64_t& size);
  std::string UrlOf(const std::string& remote_path, bool folder) const;
  std::string RemoteName(const std::string& text) const;

  void* handle_ = nullptr;  // the library's easy handle; it keeps the connection open
  void* quote_list_ = nullptr;
  FtpParameters parameters_;
  bool have_parameters_ = false;
  ProgressReceiver* receiver_ = nullptr;
  TickSource ticks_;
  std::chrono::steady_clock::time_point last_pump_{};
  bool cancelled_ = false;
  std::string last_error_;
  Replies replies_;
};

}  // namespace trevik
