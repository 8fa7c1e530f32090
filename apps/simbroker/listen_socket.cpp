/*
 * Opens the server's listening socket, either a Unix socket in a private folder or a TCP socket on
 * a loopback host, both non-blocking and close-on-exec. Open prepares the folder and clears a
 * stale socket file before binding. Accept then hands out new non-blocking connections until none
 * waits. Close, which the destructor also runs, closes the socket and removes a Unix socket's
 * file. PeerUser reads the user of the connecting process so the server can refuse other users.
 */
#include "apps/simbroker/listen_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace trevik {
namespace {

sockaddr_un UnixAddress(const std::string& path) {
  sockaddr_un where{};
  where.sun_family = AF_UNIX;
  // At most sizeof(sun_path) - 1 bytes are copied into the zeroed address, so the path always ends
  // with a NUL; a longer path is cut short.
  std::memcpy(where.sun_path, path.data(), std::min(path.size(), sizeof(where.sun_path) - 1));
  return where;
}

// Whether a server answers on the socket file.
bool SomeoneListens(const std::string& path) {
  const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) {
    return false;
  }
  const sockaddr_un where = UnixAddress(path);
  // A file left by a server that is gone refuses the connect, so only a live listener makes this
  // true.
  const bool answered =
      ::connect(probe, reinterpret_cast<const sockaddr*>(&where), sizeof(where)) == 0;
  ::close(probe);
  return answered;
}

bool PrepareSocketFolder(const std::filesystem::path& socket_path, std::string& error) {
  const std::filesystem::path folder = socket_path.parent_path();
  std::error_code code;
  if (!std::filesystem::exists(folder, code)) {
    // Only a folder made here is set to 0700; an existing folder keeps its mode.
    if (!std::filesystem::create_directories(folder, code) || ::chmod(folder.c_str(), 0700) != 0) {
      error = "the socket folder " + folder.string() + " cannot be made";
      return false;
    }
  }
  struct stat status {};
  // lstat does not follow links, so a symbolic link at the path counts as not a socket and is
  // refused.
  if (::lstat(socket_path.c_str(), &status) == 0) {
    if (!S_ISSOCK(status.st_mode)) {
      error = socket_path.string() + " exists and is not a socket";
      return false;
    }
    if (SomeoneListens(socket_path.string())) {
      error = "a server already listens on " + socket_path.string();
      return false;
    }
    ::unlink(socket_path.c_str());
  }
  return true;
}

}  // namespace

ListenSocket::~ListenSocket() {
  Close();
}

bool ListenSocket::Open(const wire::ServerAddress& address, std::string& error) {
  address_ = address;
  if (address.kind == wire::ServerAddress::Kind::kUnix) {
    if (!PrepareSocketFolder(address.path, error)) {
      return false;
    }
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const sockaddr_un where = UnixAddress(address.path);
    // Made for the user alone; the peer's user is checked on every connection as well.
    const mode_t before = ::umask(0077);
    const bool bound =
        fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr*>(&where), sizeof(where)) == 0;
    ::umask(before);
    if (!bound || ::listen(fd_, 16) != 0) {
      error = address.Text() + ": " + std::strerror(errno);
      Close();
      return false;
    }
    return true;
  }
  // TCP has no peer-user check, so only loopback hosts are bound.
  if (!wire::IsLoopbackHost(address.host)) {
    error = address.host + " is not a loopback address";
    return false;
  }
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  const int yes = 1;
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(address.port);
  ::inet_pton(AF_INET, address.host.c_str(), &where.sin_addr);
  // SO_REUSEADDR lets a restarted server bind the port while old connections on it still linger.
  if (fd_ < 0 || ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes)) != 0 ||
      ::bind(fd_, reinterpret_cast<const sockaddr*>(&where), sizeof(where)) != 0 ||
      ::listen(fd_, 16) != 0) {
    error = address.Text() + ": " + std::strerror(errno);
    Close();
    return false;
  }
  return true;
}

int ListenSocket::Accept() {
  if (fd_ < 0) {
    return -1;
  }
  // The listener is non-blocking, so with no pending connection accept4 returns -1 at once instead
  // of waiting; the new socket is non-blocking too.
  return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
}

void ListenSocket::Close() {
  if (fd_ < 0) {
    return;
  }
  ::close(fd_);
  // With -1 stored, a second Close, such as the destructor's after Run's, does nothing.
  fd_ = -1;
  if (address_.kind == wire::ServerAddress::Kind::kUnix) {
    ::unlink(address_.path.c_str());
  }
}

bool PeerUser(int fd, uid_t& uid) {
  ucred credentials{};
  socklen_t size = sizeof(credentials);
  // SO_PEERCRED reports the credentials the peer process had when it connected.
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) {
    return false;
  }
  uid = credentials.uid;
  return true;
}

}  // namespace trevik
