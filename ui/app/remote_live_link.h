#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "broker/broker_link.h"
#include "broker/remote/remote_control.h"
#include "ui/app/live_event_pump.h"
#include "ui/app/sim_live_link.h"
#include "ui/app/trevik_app.h"
#include "wire/address.h"

namespace trevik {

// Whether a brokerage server accepts connections on the Unix socket (nothing is sent).
bool ServerListens(const std::filesystem::path& socket);

// The live run against a brokerage server (trevik-simbroker): the link with its request thread
// as a real worker thread, the server's events raised on the window's thread in slices, and the
// engine's clock on the server's market clock (between the server's seconds, and while it cannot
// be reached, the clock goes on by the wall clock from the last one).
class RemoteLiveLink final : public QObject, public LiveLink {
 public:
  struct Parts {
    QtMessageLoop& loop;
    QtClock& clock;
    DisplayPort& display;
    std::filesystem::path home;
    wire::ServerAddress address;
    std::int32_t pace_ms = 50;  // how often the socket is read; 0: only by Pump
    TradeEventPort* events = nullptr;
    std::string token;  // for TCP
  };

  // Nullptr and `error` set when the terminal's files cannot be written in the home.
  static std::unique_ptr<RemoteLiveLink> Open(const Parts& parts, std::string& error);
  ~RemoteLiveLink() override;

  RequestPort& requests() override { return *link_; }
  void Attach(TradingEngine& engine, MessagePoster& loop) override;
  EngineCommands& commands() override { return commands_; }
  // The account of the log-in greets the server.
  void LogIn(const LoginValues& login) override;

  // Reads what the server sent and raises it, a slice at a time; checks the link's waits once
  // per new second of the market.
  void Pump();
  std::int64_t MarketEpoch() const;
  RemoteBrokerControl& remote() { return *remote_; }
  BrokerLink& link() { return *link_; }

 private:
  explicit RemoteLiveLink(const Parts& parts);
  void FollowClock(std::string_view clock14);
  // Raises one event; false when none was left.
  bool RaiseOne();

  Parts parts_;
  std::unique_ptr<RemoteBrokerControl> remote_;
  std::int64_t server_epoch_ = 0;  // 0: no clock from the server yet
  QElapsedTimer since_server_second_;
  std::int64_t last_checked_second_ = -1;
  LiveEventPump pump_;
  EngineCommandForwarder commands_;
  std::unique_ptr<BrokerLink> link_;
};

}  // namespace trevik
