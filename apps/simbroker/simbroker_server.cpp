/*
 * Runs the simulated brokerage server: one AccountBrokerage per account, all driven by one market
 * clock derived from wall time and the pace. Open loads every account stored under the home,
 * brings all of them to the latest of their clocks and starts listening. Run then loops on poll:
 * it accepts clients, reads their frames, moves the market second by second, delivers each
 * brokerage's events and writes each client's outbox. A client's first frame must be a greeting
 * that attaches it to its account's brokerage; its later frames are calls performed on that
 * brokerage.
 */
#include "apps/simbroker/simbroker_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <system_error>

#include "apps/simbroker/listen_socket.h"
#include "apps/simbroker/server_token.h"
#include "sim/civil_time.h"
#include "sim/sim_options.h"

namespace trevik {
namespace {

// How long one wait for the sockets lasts: the market moves on at least this often.
constexpr int kPollMs = 20;
constexpr std::size_t kMaxAccountDigits = 20;

// An account is a number: it names the brokerage's state file.
bool GoodAccount(const std::string& account) {
  // Only 1 to 20 ASCII digits pass, so the account can become part of a state file name without a
  // path separator or a dot.
  if (account.empty() || account.size() > kMaxAccountDigits) {
    return false;
  }
  for (const char c : account) {
    if (c < '0' || c > '9') {
      return false;
    }
  }
  return true;
}

// The accounts whose brokerage state lies under the home.
std::vector<std::string> StoredAccounts(const std::filesystem::path& home) {
  // The demo account is always first. A missing sim folder leaves only the demo account, because
  // the iterator's error goes into code and is not reported.
  std::vector<std::string> accounts = {kSimDemoAccount};
  std::error_code code;
  for (const auto& entry : std::filesystem::directory_iterator(home / "sim", code)) {
    const std::string name = entry.path().filename().string();
    constexpr std::string_view kPrefix = "brokerage-";
    constexpr std::string_view kSuffix = ".state";
    // The length test keeps the account part non-empty, so a file named "brokerage-.state" is
    // skipped.
    if (name.size() > kPrefix.size() + kSuffix.size() && name.starts_with(kPrefix) &&
        name.ends_with(kSuffix)) {
      const std::string account =
          name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
      if (GoodAccount(account) && account != kSimDemoAccount) {
        accounts.push_back(account);
      }
    }
  }
  return accounts;
}

}  // namespace

SimbrokerServer::SimbrokerServer(SimbrokerSetup setup) : setup_(std::move(setup)) {}

SimbrokerServer::~SimbrokerServer() {
  // Run closes and clears the clients when it ends; this loop covers a server that is destroyed
  // without that.
  for (const auto& client : clients_) {
    ::close(client->fd);
  }
}

void SimbrokerServer::Log(const std::string& line) const {
  if (setup_.log) {
    setup_.log(line);
  }
}

std::unique_ptr<SimbrokerServer> SimbrokerServer::Open(const SimbrokerSetup& setup,
                                                       std::string& error) {
  std::unique_ptr<SimbrokerServer> server(new SimbrokerServer(setup));
  CivilSecondsOf(kMarketStart, server->market_start_);
  for (const std::string& account : StoredAccounts(setup.home)) {
    AccountBrokerage* brokerage = server->OpenBrokerage(account, error);
    // If any stored account cannot open, for example because another process holds its state, the
    // server does not start.
    if (brokerage == nullptr) {
      return nullptr;
    }
    // market_start_ is raised to the latest clock of any stored brokerage, so no account's clock
    // moves back.
    server->market_start_ = std::max(server->market_start_, brokerage->sim().Now());
  }
  if (!server->listener_.Open(setup.listen, error)) {
    return nullptr;
  }
  server->market_now_ = server->market_start_;
  for (auto& [account, brokerage] : server->brokerages_) {
    // Every brokerage moves up to the shared start, so all accounts go on from the same second.
    brokerage->sim().AdvanceTo(server->market_now_);
  }
  // The wall clock starts last, so the pace is counted from the moment the server is ready.
  server->wall_start_ = std::chrono::steady_clock::now();
  return server;
}

AccountBrokerage* SimbrokerServer::OpenBrokerage(const std::string& account, std::string& error) {
  const auto found = brokerages_.find(account);
  if (found != brokerages_.end()) {
    // An account that is already open is returned, so a program that logs in again gets the
    // brokerage that kept working while it was away.
    return found->second.get();
  }
  SimOptions options;
  options.home = setup_.home;
  options.tick_file = setup_.tick_file;
  options.seed = setup_.seed;
  options.start_clock = kMarketStart;
  options.account = account;
  // Every account of the simulated brokerage has its demo password.
  options.account_password = kSimDemoPassword;
  std::unique_ptr<SimBrokerage> sim = SimBrokerage::Open(options, error);
  if (sim == nullptr) {
    error = "the brokerage of account " + account + ": " + error;
    return nullptr;
  }
  // Once the server has a market time, a newly opened brokerage is moved up to it and joins the
  // shared clock; during Open, the stored brokerages are aligned only after all are loaded.
  if (market_now_ != 0) {
    sim->AdvanceTo(market_now_);
  }
  auto brokerage =
      std::make_unique<AccountBrokerage>(account, options.account_password, std::move(sim));
  AccountBrokerage* opened = brokerage.get();
  brokerages_.emplace(account, std::move(brokerage));
  Log("account " + account + ": brokerage open at " + CivilText(opened->sim().Now()));
  return opened;
}

bool SimbrokerServer::Run(const volatile std::sig_atomic_t& stop) {
  Log("listening on " + setup_.listen.Text() + ", market at " + CivilText(market_now_) + ", pace " +
      std::to_string(setup_.pace));
  std::vector<pollfd> waits;
  while (stop == 0) {
    waits.clear();
    waits.push_back(pollfd{listener_.fd(), POLLIN, 0});
    for (const auto& client : clients_) {
      // POLLOUT is asked only when bytes wait; otherwise poll would wake at once for every
      // writable socket.
      const short events = static_cast<short>(POLLIN | (client->outbox.empty() ? 0 : POLLOUT));
      waits.push_back(pollfd{client->fd, events, 0});
    }
    // The 20 ms timeout lets the loop move the market even when no socket is ready.
    const int ready = ::poll(waits.data(), waits.size(), kPollMs);
    // EINTR, as from SIGINT or SIGTERM, only ends this round; the loop test then sees stop.
    if (ready < 0 && errno != EINTR) {
      Log(std::string("poll: ") + std::strerror(errno));
      break;
    }
    if (ready > 0) {
      // Clients accepted now are polled from the next round on.
      const std::size_t polled = waits.size() - 1;
      if ((waits[0].revents & POLLIN) != 0) {
        AcceptClients();
      }
      for (std::size_t i = 0; i < polled; ++i) {
        if ((waits[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
          ReadClient(*clients_[i]);
        }
      }
    }
    MoveMarket();
    DeliverAll();
    for (const auto& client : clients_) {
      WriteClient(*client);
    }
    // Drop sets a client's fd to -1, so dropped clients are removed only here, after the round's
    // loops over the list.
    std::erase_if(clients_, [](const std::unique_ptr<Client>& client) { return client->fd < 0; });
  }
  Log("ending: writing every brokerage's state");
  bool saved = true;
  for (const auto& client : clients_) {
    if (client->brokerage != nullptr) {
      // Detached brokerages hold their notices, as for a program that left.
      client->brokerage->Detach();
    }
    ::close(client->fd);
    client->fd = -1;
  }
  clients_.clear();
  for (auto& [account, brokerage] : brokerages_) {
    // A failed write is logged and remembered, and the other brokerages are still written.
    if (!brokerage->sim().Flush()) {
      Log("account " + account + ": the brokerage's state cannot be written");
      saved = false;
    }
  }
  listener_.Close();
  return saved;
}

void SimbrokerServer::AcceptClients() {
  for (;;) {
    const int fd = listener_.Accept();
    // The loop drains every pending connection; -1, as when none waits, ends it.
    if (fd < 0) {
      return;
    }
    auto client = std::make_unique<Client>();
    client->fd = fd;
    if (setup_.listen.kind == wire::ServerAddress::Kind::kUnix) {
      uid_t uid = 0;
      if (!PeerUser(fd, uid) || uid != ::geteuid()) {
        // A client of another user is still added to the list, so its Refused frame gets sent
        // before it is closed.
        Refuse(*client,
               "the connecting user (uid " + std::to_string(uid) + ") is not the server's user");
      }
    }
    clients_.push_back(std::move(client));
  }
}

void SimbrokerServer::ReadClient(Client& client) {
  // No further input is read from a client that was refused.
  if (client.fd < 0 || client.closing) {
    return;
  }
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::recv(client.fd, buffer, sizeof(buffer), MSG_DONTWAIT);
    if (n > 0) {
      client.reader.Append(std::string_view(buffer, static_cast<std::size_t>(n)));
      wire::Frame frame;
      wire::FrameReader::Result result;
      // For a client without a brokerage, the frame is its greeting; once Greet attaches one,
      // later frames are calls. If Greet refuses, closing is set and this loop ends.
      while (client.fd >= 0 && !client.closing &&
             (result = client.reader.Next(frame)) == wire::FrameReader::Result::kFrame) {
        if (client.brokerage == nullptr) {
          Greet(client, frame);
          continue;
        }
        wire::Call call;
        std::string error;
        if (!wire::ReadCall(std::move(frame), call, error)) {
          Refuse(client, "a malformed call: " + error);
          break;
        }
        client.brokerage->Perform(call);
        // Delivering right after the call queues the events it made due without waiting for the
        // next round.
        client.brokerage->Deliver();
      }
      if (client.fd >= 0 && !client.closing &&
          client.reader.Next(frame) == wire::FrameReader::Result::kMalformed) {
        Refuse(client, "a malformed frame: " + client.reader.error());
      }
      if (client.fd < 0 || client.closing) {
        return;
      }
      continue;
    }
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return;
    }
    // recv returning 0 means the peer closed the connection.
    Drop(client, n == 0 ? "left" : std::string("lost: ") + std::strerror(errno));
    return;
  }
}

void SimbrokerServer::Greet(Client& client, const wire::Frame& frame) {
  wire::Hello hello;
  std::string error;
  if (!wire::ReadHello(frame, hello, error)) {
    Refuse(client, error);
    return;
  }
  if (setup_.listen.kind == wire::ServerAddress::Kind::kTcp &&
      !SameToken(hello.token, setup_.token)) {
    Refuse(client, "a wrong token");
    return;
  }
  if (!GoodAccount(hello.account)) {
    Refuse(client, "an account must be 1 to 20 digits");
    return;
  }
  AccountBrokerage* brokerage = OpenBrokerage(hello.account, error);
  if (brokerage == nullptr) {
    Refuse(client, error);
    return;
  }
  if (brokerage->attached()) {
    Refuse(client, "account " + hello.account + " is in use by another connection");
    return;
  }
  std::string bytes;
  wire::EncodeFrame(wire::WelcomeFrame(CivilText(market_now_)), bytes);
  client.outbox.append(bytes);
  client.brokerage = brokerage;
  // The Welcome frame is queued before Attach, so it comes before any event the brokerage then
  // writes to this outbox.
  brokerage->Attach(&client.outbox);
  Log("account " + hello.account + ": a program connected (" + std::to_string(brokerage->held()) +
      " notices held for it)");
}

void SimbrokerServer::Refuse(Client& client, const std::string& reason) {
  Log("refused a connection: " + reason);
  if (client.brokerage != nullptr) {
    // Detaching frees the account for another connection.
    client.brokerage->Detach();
    client.brokerage = nullptr;
  }
  std::string bytes;
  wire::EncodeFrame(wire::RefusedFrame(reason), bytes);
  client.outbox.append(bytes);
  // closing stops further reads, and WriteClient drops the client once this frame has been sent.
  client.closing = true;
}

void SimbrokerServer::Drop(Client& client, const std::string& why) {
  if (client.brokerage != nullptr) {
    Log("account " + client.brokerage->account() + ": the program " + why);
    client.brokerage->Detach();
    client.brokerage = nullptr;
  }
  ::close(client.fd);
  // An fd of -1 makes ReadClient and WriteClient skip the client and marks it for removal at the
  // end of Run's round.
  client.fd = -1;
}

void SimbrokerServer::WriteClient(Client& client) {
  if (client.fd < 0) {
    return;
  }
  while (!client.outbox.empty()) {
    const ssize_t n =
        ::send(client.fd, client.outbox.data(), client.outbox.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      client.outbox.erase(0, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;
    }
    Drop(client, std::string("lost: ") + std::strerror(errno));
    return;
  }
  // A refused client is closed only after its Refused frame is fully sent. A client whose unsent
  // bytes pass kMaxOutbox is dropped, so its outbox cannot keep growing.
  if (client.closing && client.outbox.empty()) {
    Drop(client, "was refused");
  } else if (client.outbox.size() > kMaxOutbox) {
    Drop(client, "does not read what it is sent: closed");
  }
}

void SimbrokerServer::MoveMarket() {
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start_).count();
  const std::int64_t now =
      market_start_ + static_cast<std::int64_t>(std::floor(elapsed * setup_.pace));
  if (now <= market_now_) {
    return;
  }
  // Second by second, so each client sees every second's clock before its events.
  for (std::int64_t second = market_now_ + 1; second <= now; ++second) {
    market_now_ = second;
    std::string bytes;
    wire::EncodeFrame(wire::ClockFrame(CivilText(second)), bytes);
    for (auto& [account, brokerage] : brokerages_) {
      brokerage->sim().AdvanceTo(second);
    }
    for (const auto& client : clients_) {
      // Only clients with an attached brokerage get Clock frames.
      if (client->brokerage != nullptr) {
        client->outbox.append(bytes);
      }
    }
    // Delivering inside the loop puts each second's events after that second's Clock frame.
    DeliverAll();
  }
}

void SimbrokerServer::DeliverAll() {
  for (auto& [account, brokerage] : brokerages_) {
    // Every brokerage delivers, with or without a program; for an absent program, notices are held
    // and other events dropped.
    brokerage->Deliver();
  }
}

}  // namespace trevik
