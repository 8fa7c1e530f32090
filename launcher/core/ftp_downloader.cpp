/*
 * Fetches files from an FTP server through one reused libcurl easy handle. Connect stores the
 * parameters and logs in with a bodiless request for the root; listing, size lookup, small reads
 * and downloads then each call Perform with a URL from UrlOf. A Transfer carries one operation's
 * destination and counters into OnData, which either appends to a string up to a limit or gathers
 * blocks into a temporary file and reports progress after each block. OnDebug keeps the server's
 * last reply for error texts and the command fallback, while OnTransferInfo enforces the deadline
 * and the operator's cancel.
 */
#include "launcher/core/ftp_downloader.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/atomic_file.h"
#include "base/text_encoding.h"
#include "launcher/core/launcher_messages.h"

namespace trevik {

// One operation's state, shared between the caller and OnData. Memory mode uses memory and limit;
// file mode uses fd, block and total. The flags write_failed and too_long tell the caller why the
// library stopped.
struct FtpDownloader::Transfer {
  // Into memory (small files) or into a file descriptor in blocks.
  std::string* memory = nullptr;
  std::size_t limit = 0;
  int fd = -1;
  std::vector<char> block;
  std::size_t block_used = 0;
  std::uint64_t total = 0;
  std::uint64_t received = 0;
  // arrived counts every byte the library delivered, including bytes still in the block, while
  // received counts only bytes already written, so the two differ by block_used.
  std::uint64_t arrived = 0;
  std::string name;
  std::uint32_t start_tick = 0;
  ProgressReceiver* receiver = nullptr;
  const TickSource* ticks = nullptr;
  bool write_failed = false;
  bool too_long = false;
};

namespace {

CURL* Easy(void* handle) {
  return static_cast<CURL*>(handle);
}

// Milliseconds truncated to 32 bits. They wrap, but the unsigned difference passed to
// ComputeProgress stays correct across one wrap.
std::uint32_t SteadyTicks() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

bool GlobalReady() {
  // As a function-local static, curl_global_init runs once on first use, and its result is reused
  // for every later handle.
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

void SendProgress(FtpDownloader::Transfer& transfer) {
  if (transfer.receiver == nullptr) {
    return;
  }
  // ticks is set together with receiver only in Download, and memory transfers never come here.
  const std::uint32_t now = (*transfer.ticks)();
  const DownloadProgress progress =
      ComputeProgress(transfer.name, transfer.total, transfer.received, now - transfer.start_tick);
  transfer.receiver->OnDownloadProgress(progress);
  transfer.receiver->PumpEvents();
}

// Writes the collected block to the file and reports it.
bool FlushBlock(FtpDownloader::Transfer& transfer) {
  if (!WriteAll(transfer.fd, std::string_view(transfer.block.data(), transfer.block_used))) {
    transfer.write_failed = true;
    return false;
  }
  transfer.received += transfer.block_used;
  transfer.block_used = 0;
  SendProgress(transfer);
  return true;
}

// This is libcurl's write callback. Returning fewer bytes than were given makes the library abort
// the transfer with an error, and the too_long and write-failure cases rely on that.
extern "C" std::size_t OnData(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<FtpDownloader::Transfer*>(user);
  const std::size_t bytes = size * count;
  if (transfer == nullptr) {
    return bytes;  // header text of a request without a body
  }
  transfer->arrived += bytes;
  if (transfer->memory != nullptr) {
    // The check happens before appending, so an oversized chunk is refused whole. Example: with a
    // 100-byte limit, 90 bytes held and 20 arriving, nothing is appended.
    if (transfer->memory->size() + bytes > transfer->limit) {
      transfer->too_long = true;
      return 0;
    }
    transfer->memory->append(data, bytes);
    return bytes;
  }
  // A chunk that would carry the file past the listed size is refused before it is copied, so the
  // file never holds more than total bytes.
  if (transfer->arrived > transfer->total) {
    transfer->too_long = true;  // more than the listing promised
    return 0;
  }
  std::size_t left = bytes;
  // A chunk may span blocks. Example: with block size B, B-10 used and 30 bytes arriving, 10 bytes
  // fill and flush the block and 20 stay in the emptied block.
  while (left > 0) {
    const std::size_t room = transfer->block.size() - transfer->block_used;
    const std::size_t take = left < room ? left : room;
    std::memcpy(transfer->block.data() + transfer->block_used, data, take);
    transfer->block_used += take;
    data += take;
    left -= take;
    if (transfer->block_used == transfer->block.size() && !FlushBlock(*transfer)) {
      return 0;
    }
  }
  return bytes;
}

// A nonzero return makes libcurl abort. user is the downloader itself, set in OpenHandle.
extern "C" int OnTransferInfo(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<FtpDownloader*>(user)->KeepGoing() ? 0 : 1;
}

// A reply saying the server does not know a command.
bool CommandUnknown(const std::string& reply) {
  // rfind at position 0 tests only the prefix. The codes are the FTP replies for an unrecognised
  // command, bad parameters or an unimplemented command.
  return reply.rfind("500", 0) == 0 || reply.rfind("501", 0) == 0 || reply.rfind("502", 0) == 0;
}

// Only lines the server sent are used. The last non-empty one, with its line endings stripped, is
// kept for error texts and for CommandUnknown.
extern "C" int OnDebug(CURL*, curl_infotype type, char* data, std::size_t size, void* user) {
  if (type != CURLINFO_HEADER_IN || user == nullptr) {
    return 0;
  }
  auto& replies = *static_cast<FtpDownloader::Replies*>(user);
  std::string line(data, size);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
    line.pop_back();
  }
  if (line.empty()) {
    return 0;
  }
  replies.last = line;
  // A 220 line counts one greeting. A "220-" line opens a multi-line greeting that ends at the
  // next "220 " line, so its continuation lines are not counted again.
  if (!replies.in_greeting && line.rfind("220", 0) == 0) {
    ++replies.greetings;
    replies.in_greeting = line.size() > 3 && line[3] == '-';
  } else if (replies.in_greeting && line.rfind("220 ", 0) == 0) {
    replies.in_greeting = false;
  }
  return 0;
}

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// Unreserved characters and each "/" after the first pass unchanged, and every other byte becomes
// %XX in upper-case hex. Example: "/a b/c" becomes "%2Fa%20b/c".
std::string PercentEncodePath(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const auto c = static_cast<unsigned char>(path[i]);
    if (c == '/' && i > 0) {
      encoded += '/';
    } else if (IsUnreserved(c)) {
      encoded += static_cast<char>(c);
    } else {
      // A leading "/" becomes "%2F", so the path is taken from the server's root.
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 0x0f];
    }
  }
  return encoded;
}

}  // namespace

FtpDownloader::FtpDownloader() : ticks_(SteadyTicks) {}

FtpDownloader::~FtpDownloader() {
  Disconnect();
}

// Both pointers are reset to null after freeing, so a second call, such as the one in the
// destructor, does nothing.
void FtpDownloader::Disconnect() {
  if (handle_ != nullptr) {
    curl_easy_cleanup(Easy(handle_));
    handle_ = nullptr;
  }
  if (quote_list_ != nullptr) {
    curl_slist_free_all(static_cast<curl_slist*>(quote_list_));
    quote_list_ = nullptr;
  }
}

// Any earlier connection and cancel state is dropped before logging in with the new parameters.
// The receiver is stored, not owned, and later operations use it.
bool FtpDownloader::Connect(const FtpParameters& parameters, ProgressReceiver* receiver) {
  Disconnect();
  cancelled_ = false;
  parameters_ = parameters;
  have_parameters_ = true;
  receiver_ = receiver;
  return EnsureConnected();
}

// Without the UTF-8 option, names are converted with Utf8ToCp949; a name that does not convert is
// sent unchanged.
std::string FtpDownloader::RemoteName(const std::string& text) const {
  if (parameters_.utf8) {
    return text;
  }
  std::string legacy;
  return Utf8ToCp949(text, legacy) ? legacy : text;
}

std::string FtpDownloader::UrlOf(const std::string& remote_path, bool folder) const {
  std::string path = RemoteName(remote_path);
  if (path.empty() || path.front() != '/') {
    path.insert(path.begin(), '/');
  }
  if (folder && path.back() != '/') {
    path += '/';
  }
  // A colon in the host marks an IPv6 address, which a URL must put in brackets.
  const bool ipv6 = parameters_.host.find(':') != std::string::npos;
  const std::string host = ipv6 ? "[" + parameters_.host + "]" : parameters_.host;
  return "ftp://" + host + ":" + std::to_string(parameters_.port) + "/" + PercentEncodePath(path);
}

bool FtpDownloader::OpenHandle() {
  if (!GlobalReady()) {
    last_error_ = "the network library cannot start";
    return false;
  }
  CURL* easy = curl_easy_init();
  if (easy == nullptr) {
    last_error_ = "the network library cannot start";
    return false;
  }
  handle_ = easy;
  curl_easy_setopt(easy, CURLOPT_USERNAME, parameters_.user.c_str());
  curl_easy_setopt(easy, CURLOPT_PASSWORD, parameters_.password.c_str());
  // The library then never uses signals for its timeouts.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, parameters_.connect_timeout_s);
  curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, parameters_.stall_timeout_s);
  // Together with LOW_SPEED_TIME, this ends a transfer that stays under 1 byte per second for
  // stall_timeout_s seconds.
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, parameters_.stall_timeout_s);
  curl_easy_setopt(easy, CURLOPT_ACCEPTTIMEOUT_MS, parameters_.connect_timeout_s * 1000);
  curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_MULTICWD));
  // A null value keeps passive mode, while "-" asks for active mode on the library's default
  // address.
  curl_easy_setopt(easy, CURLOPT_FTPPORT, parameters_.passive ? nullptr : "-");
  curl_easy_setopt(easy, CURLOPT_FTP_USE_EPSV, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnData);
  // Verbose mode is required for the debug callback to be called at all; OnDebug ignores
  // everything except incoming reply lines.
  curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, OnDebug);
  curl_easy_setopt(easy, CURLOPT_DEBUGDATA, &replies_);
  // Called while waiting too: the window stays responsive, a close breaks off, and the
  // overall deadline holds against a server that trickles.
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnTransferInfo);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
  if (parameters_.use_tls) {
    // Explicit TLS (AUTH TLS) for commands and data; the server's certificate and name are
    // checked. A certificate file of the installation replaces the system's certificates.
    curl_easy_setopt(easy, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(easy, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!parameters_.ca_file.empty()) {
      curl_easy_setopt(easy, CURLOPT_CAINFO, parameters_.ca_file.c_str());
      curl_easy_setopt(easy, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    }
  }
  if (parameters_.utf8) {
    // Servers that always speak UTF-8 refuse the option; "*" lets that pass.
    quote_list_ = curl_slist_append(nullptr, "*OPTS UTF8 ON");
    curl_easy_setopt(easy, CURLOPT_PREQUOTE, static_cast<curl_slist*>(quote_list_));
  }
  return true;
}

bool FtpDownloader::EnsureConnected() {
  if (handle_ != nullptr) {
    return true;
  }
  // An existing handle counts as connected. An empty password or a non-positive port counts as no
  // server set.
  if (!have_parameters_ || parameters_.host.empty() || parameters_.user.empty() ||
      parameters_.password.empty() || parameters_.port <= 0) {
    last_error_ = "no update server is set";
    return false;
  }
  if (!OpenHandle()) {
    return false;
  }
  // Logs in and keeps the connection for the operations that follow.
  if (!Perform(UrlOf("/", true), nullptr, nullptr, true)) {
    // A failed login drops the handle, so the next call starts afresh.
    Disconnect();
    return false;
  }
  return true;
}

bool FtpDownloader::KeepGoing() {
  if (std::chrono::steady_clock::now() >= parameters_.deadline) {
    return false;
  }
  if (receiver_ == nullptr) {
    return true;
  }
  // The window's events are handled at most ten times a second while nothing arrives (the
  // progress clock is left alone: it times the transfer).
  const auto now = std::chrono::steady_clock::now();
  if (now - last_pump_ >= std::chrono::milliseconds(100)) {
    last_pump_ = now;
    receiver_->PumpEvents();
  }
  // cancelled_ lets Perform report the operator's break instead of the library's abort error.
  if (receiver_->CancelRequested()) {
    cancelled_ = true;
    return false;
  }
  return true;
}

// Runs one request on the shared handle. The URL, write target, body choice and request method are
// set on every call, so nothing is left over from the previous request.
bool FtpDownloader::Perform(const std::string& url, Transfer* transfer, const char* custom_request,
                            bool no_body) {
  CURL* easy = Easy(handle_);
  if (receiver_ != nullptr && receiver_->CancelRequested()) {
    cancelled_ = true;
    last_error_ = "broken off by the operator";
    return false;
  }
  if (parameters_.deadline != std::chrono::steady_clock::time_point::max()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          parameters_.deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) {
      last_error_ = "the update did not finish in the time allowed";
      return false;
    }
    // Each request is limited to the time left until the shared deadline. Example: with 30 s left,
    // a request that takes 12 s leaves the next one 18 s.
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(left));
  }
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  // A null transfer reaches OnData as null, which accepts and drops whatever arrives.
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer);
  curl_easy_setopt(easy, CURLOPT_NOBODY, no_body ? 1L : 0L);
  // A null value restores the normal retrieval after an MLSD listing.
  curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, custom_request);
  const CURLcode code = curl_easy_perform(easy);
  if (code != CURLE_OK) {
    last_error_ = curl_easy_strerror(code);
    if (cancelled_) {
      last_error_ = "broken off by the operator";
      return false;
    }
    // The library's own timeout is set to the time left, so it may end a moment early.
    if (parameters_.deadline != std::chrono::steady_clock::time_point::max() &&
        std::chrono::steady_clock::now() + std::chrono::milliseconds(100) >= parameters_.deadline) {
      last_error_ = "the update did not finish in the time allowed";
      return false;
    }
    // The server's last reply is appended to the library's error text in parentheses.
    if (!replies_.last.empty()) {
      last_error_ += " (" + replies_.last + ")";
    }
    return false;
  }
  return true;
}

bool FtpDownloader::ListFolder(const std::string& folder, RemoteListing& entries) {
  entries.clear();
  if (!EnsureConnected()) {
    // Only a failed connection shows the unreachable-server message. A failed listing returns
    // false, and the server's reply stays in replies_ for RemoteFileSize's fallback.
    if (receiver_ != nullptr) {
      receiver_->ShowMessage(kServerUnreachableMessage);
    }
    return false;
  }
  const std::string normalised = NormaliseRemoteFolder(folder);
  std::string listing;
  Transfer transfer;
  transfer.memory = &listing;
  // A listing above 16 MiB is refused by OnData, and the listing fails.
  transfer.limit = 16 * 1024 * 1024;
  if (!Perform(UrlOf(normalised, true), &transfer, "MLSD", false)) {
    return false;
  }
  // A listing that does not convert is used as received.
  if (!parameters_.utf8) {
    std::string converted;
    if (Cp949ToUtf8(listing, converted)) {
      listing = converted;
    }
  }
  AddMachineListing(normalised, listing, entries);
  return true;
}

bool FtpDownloader::RemoteFileSize(const std::string& remote_file, std::uint64_t& size) {
  size = 0;
  const std::string remote_path = NormaliseRemoteFolder(remote_file);
  const std::string folder = RemoteFolderOf(remote_path);
  RemoteListing entries;
  if (!ListFolder(folder.empty() ? std::string("/") : folder, entries)) {
    // When the listing fails because the server does not know the command, a bodiless request on
    // the file asks for the size instead.
    return CommandUnknown(replies_.last) && SizeCommand(remote_path, size);
  }
  const std::string folder_key = NormaliseRemoteFolder(folder.empty() ? "/" : folder);
  // The root folder adds no prefix, so a file there is keyed "/" followed by its name; the name is
  // taken after the last "/" or "\".
  const std::string key = (folder_key == "/" ? std::string() : folder_key) + "/" +
                          remote_path.substr(remote_path.find_last_of("/\\") + 1);
  const auto found = entries.find(key);
  // A folder with that name does not count as the file.
  if (found == entries.end() || found->second.folder) {
    last_error_ = remote_path + " is not on the server";
    return false;
  }
  size = found->second.size;
  return true;
}

bool FtpDownloader::SizeCommand(const std::string& remote_path, std::uint64_t& size) {
  size = 0;
  if (!EnsureConnected() || !Perform(UrlOf(remote_path, false), nullptr, nullptr, true)) {
    last_error_ = remote_path + " is not on the server (" + last_error_ + ")";
    return false;
  }
  curl_off_t length = -1;
  // After a bodiless request, the library reports the size it was told, or -1 when the server did
  // not say.
  if (curl_easy_getinfo(Easy(handle_), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK ||
      length < 0) {
    last_error_ = "the server does not tell the size of " + remote_path;
    return false;
  }
  size = static_cast<std::uint64_t>(length);
  return true;
}

bool FtpDownloader::ReadSmallFile(const std::string& remote_path, std::string& content,
                                  std::size_t limit) {
  content.clear();
  if (!EnsureConnected()) {
    return false;
  }
  Transfer transfer;
  transfer.memory = &content;
  transfer.limit = limit;
  if (!Perform(UrlOf(remote_path, false), &transfer, nullptr, false)) {
    if (transfer.too_long) {
      last_error_ = remote_path + " is larger than expected";
    }
    // content is cleared on failure, so the caller never sees part of a file.
    content.clear();
    return false;
  }
  return true;
}

bool FtpDownloader::Download(const std::string& remote_file, const std::string& local_path,
                             const std::function<bool(const std::string&)>& accept,
                             std::uint64_t expected_size) {
  // "\" and doubled "/" in the path mean the same file as the listing's keys.
  const std::string remote_path = NormaliseRemoteFolder(remote_file);
  if (!EnsureConnected()) {
    return false;
  }
  Transfer transfer;
  transfer.name = local_path;
  transfer.start_tick = ticks_();
  transfer.receiver = receiver_;
  transfer.ticks = &ticks_;

  // The temporary file sits beside the target, so the final rename stays within one file system.
  std::string temporary = local_path + ".part-XXXXXX";
  transfer.fd = mkstemp(temporary.data());
  if (transfer.fd < 0) {
    last_error_ = "cannot create " + temporary + ": " + std::strerror(errno);
    return false;
  }
  // The listed size is checked against the manifest, and OnData also uses it as the cap.
  bool ok = RemoteFileSize(remote_path, transfer.total);
  if (ok && expected_size != kAnySize && transfer.total != expected_size) {
    last_error_ = remote_path + " is " + std::to_string(transfer.total) + " bytes on the server, " +
                  std::to_string(expected_size) + " in the release manifest";
    ok = false;
  }
  if (ok) {
    // Only file transfers get a block buffer.
    transfer.block.resize(kBlockSize);
    ok = Perform(UrlOf(remote_path, false), &transfer, nullptr, false);
    // The last, partial block is written after the library returns.
    if (ok && transfer.block_used > 0) {
      ok = FlushBlock(transfer);
    }
    if (ok) {
      SendProgress(transfer);  // the last, empty read
    }
    if (!ok) {
      if (transfer.too_long) {
        last_error_ = remote_path + " delivered more bytes than listed";
      } else if (transfer.write_failed) {
        last_error_ = "cannot write " + temporary;
      }
      // The server's reply is shown only when the failure did not come from the disk or an
      // oversized transfer.
      if (receiver_ != nullptr && !replies_.last.empty() && !transfer.write_failed &&
          !transfer.too_long) {
        receiver_->ShowMessage(replies_.last);
      }
    } else if (transfer.received != transfer.total) {
      last_error_ = remote_path + " ended after " + std::to_string(transfer.received) + " of " +
                    std::to_string(transfer.total) + " bytes";
      ok = false;
    }
  }
  if (ok) {
    // Every downloaded file gets mode 0755 and is flushed before the rename puts it in place.
    ok = fchmod(transfer.fd, 0755) == 0 && fsync(transfer.fd) == 0;
    if (!ok) {
      last_error_ = "cannot finish " + temporary + ": " + std::strerror(errno);
    }
  }
  // close always runs. Its failure only counts when nothing failed before, so the first error text
  // is kept.
  if (close(transfer.fd) != 0 && ok) {
    last_error_ = "cannot finish " + temporary + ": " + std::strerror(errno);
    ok = false;
  }
  // accept sees the finished temporary file before it replaces the target; a refusal leaves the
  // old file and sets no error text here.
  if (ok && accept && !accept(temporary)) {
    ok = false;
  }
  if (ok && std::rename(temporary.c_str(), local_path.c_str()) != 0) {
    last_error_ = "cannot put " + local_path + " in place: " + std::strerror(errno);
    ok = false;
  }
  if (ok) {
    SyncFolderOf(local_path);
  }
  if (!ok) {
    // Every failure after the temporary file exists removes that file.
    unlink(temporary.c_str());
  }
  return ok;
}

}  // namespace trevik
