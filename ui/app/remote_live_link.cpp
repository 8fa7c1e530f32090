/*
 * Runs the engine against a brokerage server over a Unix socket. Open installs the terminal's
 * files. The constructor builds the remote control, feeds its clock reports into server_epoch_,
 * points the engine clock at MarketEpoch and builds the BrokerLink. Attach registers the link with
 * the loop and starts the pump: its tick calls Pump and its delivery calls RaiseOne. The
 * destructor undoes this in reverse order.
 */
#include "ui/app/remote_live_link.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include "engine/clock_text.h"
#include "engine/trading_engine.h"
#include "sim/products.h"
#include "sim/sim_terminal.h"
#include "ui/app/qt_clock.h"
#include "ui/app/qt_message_loop.h"

namespace trevik {
namespace {}  // namespace

bool ServerListens(const std::filesystem::path& socket) {
  const std::string path = socket.string();
  sockaddr_un where{};
  // The zeroed sockaddr keeps its last byte as the terminator, so a path as long as sun_path is
  // refused.
  if (path.empty() || path.size() >= sizeof(where.sun_path)) {
    return false;
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return false;
  }
  where.sun_family = AF_UNIX;
  std::memcpy(where.sun_path, path.data(), path.size());
  // Any connect failure, whether the file is missing or nobody accepts on it, reads as not
  // listening.
  const bool listens = ::connect(fd, reinterpret_cast<const sockaddr*>(&where), sizeof(where)) == 0;
  ::close(fd);
  return listens;
}

std::unique_ptr<RemoteLiveLink> RemoteLiveLink::Open(const Parts& parts, std::string& error) {
  std::vector<std::string> codes;
  for (const std::string_view code : DefaultSimItemCodes()) {
    codes.emplace_back(code);
  }
  // The terminal's files are the program's own, as an installed terminal's are.
  if (!InstallSimTerminalFiles(parts.home, codes, error)) {
    return nullptr;
  }
  return std::unique_ptr<RemoteLiveLink>(new RemoteLiveLink(parts));
}

RemoteLiveLink::RemoteLiveLink(const Parts& parts)
    : parts_(parts), pump_([this] { Pump(); }, [this] { return RaiseOne(); }) {
  RemoteControlSetup setup;
  setup.address = parts.address;
  setup.token = parts.token;
  remote_ = std::make_unique<RemoteBrokerControl>(setup);
  remote_->SetClockSink([this](std::string_view clock) { FollowClock(clock); });
  parts_.clock.SetEpochSource([this] { return MarketEpoch(); });
  BrokerLinkSetup link_setup{remote_.get(), &parts_.display, &parts_.clock, &parts_.loop,
                             TrThreadForm::kWorker};
  link_setup.events = parts_.events;
  link_ = std::make_unique<BrokerLink>(link_setup);
}

RemoteLiveLink::~RemoteLiveLink() {
  pump_.Stop();
  parts_.loop.SetReceiver(kLinkTarget, nullptr);
  // The request thread ends before the control it calls goes.
  link_.reset();
  remote_->SetClockSink({});
  // The clock outlives this link, so it is returned to the machine's time rather than left calling
  // MarketEpoch on a destroyed object.
  parts_.clock.SetEpochSource({});
}

std::int64_t RemoteLiveLink::MarketEpoch() const {
  if (server_epoch_ == 0) {
    return static_cast<std::int64_t>(std::time(nullptr));
  }
  // Between the server's seconds (and while it is away) the clock goes on by the wall clock.
  return server_epoch_ + since_server_second_.elapsed() / 1000;
}

void RemoteLiveLink::FollowClock(std::string_view clock14) {
  std::int64_t epoch = 0;
  // Only times at or after the last one are taken, so a late or repeated report never moves the
  // clock back. Text that does not parse is ignored.
  if (ParseLocalText(clock14, epoch) && epoch >= server_epoch_) {
    server_epoch_ = epoch;
    since_server_second_.start();
  }
}

void RemoteLiveLink::Attach(TradingEngine& engine, MessagePoster&) {
  link_->Attach(engine);
  commands_.Attach(&engine);
  parts_.loop.SetReceiver(kLinkTarget, link_.get());
  pump_.Start(parts_.pace_ms);
}

void RemoteLiveLink::LogIn(const LoginValues& login) {
  remote_->SetAccount(login.account_number);
  parts_.display.WriteRunLog("증권사 서버 " + parts_.address.Text() + "에 접속합니다");
  link_->LogIn(login);
}

void RemoteLiveLink::Pump() {
  remote_->Receive(0);
  pump_.DeliverSlice();
}

bool RemoteLiveLink::RaiseOne() {
  const bool raised = remote_->DeliverEvents(1) > 0;
  const std::int64_t now = MarketEpoch();
  // Waits are checked at most once per market second, and not before the server's first clock
  // report, while MarketEpoch is still only the machine's time.
  if (server_epoch_ != 0 && now != last_checked_second_) {
    last_checked_second_ = now;
    link_->CheckWaits();
  }
  return raised;
}

}  // namespace trevik
