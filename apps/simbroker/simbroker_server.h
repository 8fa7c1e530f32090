#pragma once

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "apps/simbroker/account_brokerage.h"
#include "apps/simbroker/listen_socket.h"
#include "wire/address.h"
#include "wire/frame.h"

namespace trevik {

struct SimbrokerSetup {
  std::filesystem::path home;
  wire::ServerAddress listen;
  std::filesystem::path tick_file;  // empty: the generated market
  std::uint64_t seed = 1;
  double pace = 1.0;
  std::string token;  // TCP: what clients must give; never logged
  // Where the server's lines go (one each, without a new line); never a password or token.
  std::function<void(const std::string&)> log;
};

// The server: one simulated brokerage per account under the home, all on one market clock
// that runs at `pace` times the wall clock, and the connections of the programs trading them.
class SimbrokerServer {
 public:
  // Where a new home's market starts: 08:15, inside the default trading window.
  static constexpr char kMarketStart[] = "20201201081500";
  // A connection whose unsent bytes pass this is too slow to follow the market: it is closed.
  static constexpr std::size_t kMaxOutbox = std::size_t{64} << 20;

  // Opens the brokerages whose state is under the home (the demo account's always) and the
  // listening socket; null with the reason when either fails.
  static std::unique_ptr<SimbrokerServer> Open(const SimbrokerSetup& setup, std::string& error);
  ~SimbrokerServer();
  SimbrokerServer(const SimbrokerServer&) = delete;
  SimbrokerServer& operator=(const SimbrokerServer&) = delete;

  // Serves until `stop` is set; then writes every brokerage's state. False when a state could
  // not be written.
  bool Run(const volatile std::sig_atomic_t& stop);

 private:
  struct Client {
    int fd = -1;
    wire::FrameReader reader;
    std::string outbox;
    AccountBrokerage* brokerage = nullptr;  // after a good greeting
    bool closing = false;                   // refused: closed once its reason went out
  };

  explicit SimbrokerServer(SimbrokerSetup setup);
  AccountBrokerage* OpenBrokerage(const std::string& account, std::string& error);
  void AcceptClients();
  void ReadClient(Client& client);
  void Greet(Client& client, const wire::Frame& frame);
  void Refuse(Client& client, const std::string& reason);
  void Drop(Client& client, const std::string& why);
  void WriteClient(Client& client);
  void MoveMarket();
  void DeliverAll();
  void Log(const std::string& line) const;

  SimbrokerSetup setup_;
  ListenSocket listener_;
  std::map<std::string, std::unique_ptr<AccountBrokerage>> brokerages_;
  std::vector<std::unique_ptr<Client>> clients_;
  std::int64_t market_start_ = 0;  // civil seconds
  std::int64_t market_now_ = 0;
  std::chrono::steady_clock::time_point wall_start_;
};

}  // namespace trevik
