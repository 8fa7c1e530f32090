#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "broker/broker_link.h"
#include "sim/sim_brokerage.h"
#include "ui/app/live_event_pump.h"
#include "ui/app/trevik_app.h"
#include "ui/common/engine_commands.h"

namespace trevik {

class QtClock;
class QtMessageLoop;

// The window's engine commands, forwarded to the engine's own operations (each checks its
// own preconditions and tells the operator why it refuses).
class EngineCommandForwarder final : public EngineCommands {
 public:
  void Attach(TradingEngine* engine) { engine_ = engine; }
  bool LiquidateAll() override;
  bool LiquidateNewestSet() override;
  void CancelPendingEntry() override;
  void UserEntry(std::int32_t side) override;
  bool ResetBook() override;
  void EndAfterEntryCancel() override;
  void RecomputeTradingWindow() override;

 private:
  TradingEngine* engine_ = nullptr;
};

// Where the simulated market's time comes from: milliseconds since the market was opened
// by this program. The program uses a wall-clock timer; tests move it by hand.
using ElapsedSource = std::function<std::int64_t()>;

// Where a new live market's clock starts: 08:15, inside the default trading window (08:11 to
// 05:25), so a demonstration trades as soon as it is started.
inline constexpr char kLiveMarketStart[] = "20201201081500";

// The pace of a live simulated market ("60": a simulated minute a second); false when the text
// is not a number above 0 and at most 3600.
bool ReadSimPace(std::string_view text, double& pace);

// The live run against the simulated brokerage: the link with its request thread as a real
// worker thread; the brokerage's events raised on the window's thread; the simulated market
// moved on in real time by a Qt timer (its clock starts where the brokerage's saved clock
// stands, a new market inside the default trading window, and runs at `pace` times the wall
// clock). The engine's clock reads the same simulated time, so the engine never sees the
// machine's clock.
class SimLiveLink final : public QObject, public LiveLink {
 public:
  struct Parts {
    QtMessageLoop& loop;
    QtClock& clock;
    DisplayPort& display;
    std::filesystem::path home;
    ElapsedSource elapsed_ms;          // empty: a wall-clock timer
    std::int32_t pace_ms = 200;        // how often the market is moved on; 0: only by Pump
    TradeEventPort* events = nullptr;  // a lost or regained connection, a stopped start-up
    // Faults of the brokerage for demonstrations, as the headless program's --fault and
    // --faults values separated by commas or blanks; a campaign is drawn over the twelve
    // hours after the market's clock. Empty: none.
    std::string sim_faults;
    std::filesystem::path tick_file;  // replayed for the traded item; empty: the generated market
    double pace = 1.0;                // simulated seconds per wall-clock second (above 0)
  };

  // Nullptr and `error` set when the simulated brokerage cannot open its files.
  static std::unique_ptr<SimLiveLink> Open(const Parts& parts, std::string& error);
  ~SimLiveLink() override;

  RequestPort& requests() override { return *link_; }
  void Attach(TradingEngine& engine, MessagePoster& loop) override;
  EngineCommands& commands() override { return commands_; }
  void LogIn(const LoginValues& login) override;

  // Moves the market to the current simulated time, checks the link's waits once per new
  // simulated second and raises the brokerage events that are due. A busy second holds
  // hundreds of trades: they are raised in slices of a few milliseconds each, the rest on a
  // zero-time continuation, so the window's own events (painting, input) run in between.
  void Pump();
  // Whether due events wait for the continuation.
  bool delivery_pending() const { return pump_.pending(); }
  // The simulated time now, seconds since 1970.
  std::int64_t SimulatedEpoch() const;

  SimBrokerage& brokerage() { return *sim_; }
  BrokerLink& link() { return *link_; }

 private:
  SimLiveLink(const Parts& parts, std::unique_ptr<SimBrokerage> sim, std::int64_t start_epoch);

  Parts parts_;
  std::unique_ptr<SimBrokerage> sim_;
  std::int64_t start_epoch_ = 0;
  double pace_ = 1.0;
  std::int64_t last_checked_second_ = -1;
  QElapsedTimer wall_;
  LiveEventPump pump_;
  EngineCommandForwarder commands_;
  std::unique_ptr<BrokerLink> link_;
};

}  // namespace trevik
