#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace trevik::testing_support {

// The server with explicit TLS required for commands and data (pyftpdlib's TLS handler on
// pyOpenSSL). Arguments: port, folder, user, password, certificate file, key file.
//
// pyftpdlib's data channel takes data that arrives before the transfer command for a closed
// connection and closes it; libcurl starts the data channel's TLS handshake right after it
// connects, before it sends the command. The data handler below lets the handshake through.
inline constexpr const char* kFtpsServerScript = R"(
import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer

port, root, user, password, certfile, keyfile = sys.argv[1:7]

class DataHandler(TLS_DTPHandler):
    def readable(self):
        return self._ssl_accepting or super().readable()

class Handler(TLS_FTPHandler):
    pass

authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm="elr")
Handler.authorizer = authorizer
Handler.dtp_handler = DataHandler
Handler.certfile = certfile
Handler.keyfile = keyfile
Handler.tls_control_required = True
Handler.tls_data_required = True
FTPServer(("127.0.0.1", int(port)), Handler).serve_forever()
)";

// A plain server that does not know the machine listing (MLSD, MLST), as some servers are.
// Arguments: port, folder, user, password.
inline constexpr const char* kNoMachineListingServerScript = R"(
import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

port, root, user, password = sys.argv[1:5]

class Handler(FTPHandler):
    proto_cmds = {k: v for k, v in FTPHandler.proto_cmds.items() if k not in ("MLSD", "MLST")}

authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm="elr")
Handler.authorizer = authorizer
FTPServer(("127.0.0.1", int(port)), Handler).serve_forever()
)";

// A real FTP server (Debian's pyftpdlib) on 127.0.0.1, serving one folder to one user.
class FtpTestServer {
 public:
  static constexpr const char* kUser = "updater";
  static constexpr const char* kPassword = "s3cret-pass";

  ~FtpTestServer() { Stop(); }

  // Makes the next Start() serve with explicit TLS required, with this certificate and key.
  void UseTls(const std::string& certificate_file, const std::string& key_file) {
    certificate_file_ = certificate_file;
    key_file_ = key_file;
  }

  // Makes the next Start() serve without MLSD and MLST.
  void WithoutMachineListing() { without_machine_listing_ = true; }

  // Starts the server on a free port (or on `port` when given) and waits until it answers.
  bool Start(const std::string& root, const std::string& log_path, int port = 0) {
    root_ = root;
    log_path_ = log_path;
    port_ = port != 0 ? port : FreePort();
    if (port_ == 0) {
      return false;
    }
    pid_ = fork();
    if (pid_ < 0) {
      return false;
    }
    if (pid_ == 0) {
      const int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (log >= 0) {
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
      }
      const std::string port_text = std::to_string(port_);
      if (without_machine_listing_) {
        execl("/usr/bin/python3", "python3", "-c", kNoMachineListingServerScript, port_text.c_str(),
              root.c_str(), kUser, kPassword, static_cast<char*>(nullptr));
      } else if (!certificate_file_.empty()) {
        execl("/usr/bin/python3", "python3", "-c", kFtpsServerScript, port_text.c_str(),
              root.c_str(), kUser, kPassword, certificate_file_.c_str(), key_file_.c_str(),
              static_cast<char*>(nullptr));
      } else {
        execl("/usr/bin/python3", "python3", "-m", "pyftpdlib", "-i", "127.0.0.1", "-p",
              port_text.c_str(), "-d", root.c_str(), "-u", kUser, "-P", kPassword,
              static_cast<char*>(nullptr));
      }
      _exit(127);
    }
    for (int attempt = 0; attempt < 500; ++attempt) {
      if (Answers()) {
        return true;
      }
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGCONT);
      kill(pid_, SIGKILL);
      int status = 0;
      waitpid(pid_, &status, 0);
      pid_ = -1;
    }
  }

  // Stops and starts the server on the same port: every open connection is closed.
  bool Restart() {
    Stop();
    return Start(root_, log_path_, port_);
  }

  void Pause() {
    if (pid_ > 0) {
      kill(pid_, SIGSTOP);
    }
  }

  int port() const { return port_; }

  // How many transfers of files whose path ends with `name` the server logged.
  int RetrievalsOf(const std::string& name) const {
    std::ifstream log(log_path_);
    std::string line;
    int count = 0;
    const std::string wanted = "RETR ";
    while (std::getline(log, line)) {
      const std::size_t at = line.find(wanted);
      if (at == std::string::npos) {
        continue;
      }
      const std::size_t end = line.find(" completed=", at);
      const std::string path = line.substr(at + wanted.size(), end - at - wanted.size());
      if (path.size() >= name.size() &&
          path.compare(path.size() - name.size(), name.size(), name) == 0 &&
          (path.size() == name.size() || path[path.size() - name.size() - 1] == '/')) {
        ++count;
      }
    }
    return count;
  }

 private:
  static int FreePort() {
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port = ntohs(address.sin_port);
    }
    close(probe);
    return port;
  }

  bool Answers() const {
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port_));
    const bool connected =
        connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    char greeting[4] = {};
    const bool greeted = connected && recv(client, greeting, 3, 0) == 3;
    close(client);
    return greeted && std::string(greeting) == "220";
  }

  std::string root_;
  std::string log_path_;
  std::string certificate_file_;
  std::string key_file_;
  bool without_machine_listing_ = false;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace trevik::testing_support
