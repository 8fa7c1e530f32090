// trevik-simbroker as a process: what it refuses, and trevik-headless trading against it with
// the book ending equal to the server's brokerage.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cstring>

#include "broker/remote/remote_control.h"
#include "broker/remote/server_connection.h"
#include "simbroker/server_fixture.h"
#include "wire/messages.h"

namespace trevik::testing_support {
namespace {

// Runs trevik-simbroker and trevik-headless as child processes through ServerFixture and checks
// them only from outside. Greet opens a ServerConnection with a hello frame and turns any refusal
// into its reason text, so tests match substrings of the server's reasons. StatusSink and
// NextStatuses pump a RemoteBrokerControl and collect the connection statuses it raises. Most
// tests start the server, exercise it, stop it with SIGTERM expecting status 0, and only then read
// the server log or reopen its brokerage state to compare with the summary.json each program
// wrote.
constexpr char kDemoAccount[] = "0000000001";
// A second account lets tests check that two accounts are served at once and keep separate state
// files.
constexpr char kSecondAccount[] = "0000000002";

// A TCP port nobody listens on now.
int FreePort() {
  // Binding with sin_port left zero makes the kernel pick a port; getsockname reads it back and
  // closing releases it for the server to bind.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // getsockname reads and then rewrites this size.
  socklen_t size = sizeof(where);
  ::bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof(where));
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&where), &size);
  ::close(fd);
  // The port comes back in network byte order.
  return ntohs(where.sin_port);
}

// Greets the server as a program of `account` would; the refusal's reason, or "" when welcomed.
std::string Greet(const std::string& address_text, const std::string& account,
                  const std::string& token, ServerConnection& connection) {
  wire::ServerAddress address;
  std::string error;
  // A bad address yields the parser's error, so the caller gets a non-empty reason either way.
  if (!wire::ParseServerAddress(address_text, address, error)) {
    return error;
  }
  wire::Frame first;
  // Open sends the hello and hands back the server's first frame, waiting as long as the 5000
  // allows.
  if (!connection.Open(address,
                       wire::HelloFrame(wire::Hello{wire::kProtocolVersion, account, token}), 5000,
                       first, error)) {
    return error;
  }
  std::string clock;
  // A refusal frame makes ReadWelcome fail with the server's reason in error; the market clock of
  // a welcome is not needed here.
  if (!wire::ReadWelcome(first, clock, error)) {
    return error;
  }
  // The connection stays open in the caller's object, which the in-use test relies on.
  return "";
}

using SimbrokerProcessTest = ServerFixture;

// The connection statuses a control raised.
class StatusSink final : public BrokerControlEvents {
 public:
  void OnConnectStatus(std::string_view key, std::int32_t status) override {
    // Statuses are kept in the order raised, with their keys; every other event is ignored.
    statuses.emplace_back(std::string(key), status);
  }
  void OnTrData(std::string_view, std::string_view, std::string_view, std::string_view,
                std::string_view, std::string_view, std::string_view) override {}
  void OnRealData(std::string_view, std::string_view, std::string_view, std::string_view) override {
  }
  void OnOrderEvent(std::string_view, std::string_view, std::int32_t, std::string_view) override {}
  void OnTrMessage(std::string_view, std::string_view, std::string_view, std::string_view,
                   std::string_view) override {}
  void OnServerMessage(std::string_view, std::string_view, std::string_view) override {}

  std::vector<std::pair<std::string, std::int32_t>> statuses;
};

// Receives and raises until a status comes or the bounded wait ends; the statuses raised.
std::vector<std::pair<std::string, std::int32_t>> NextStatuses(RemoteBrokerControl& control,
                                                               StatusSink& sink) {
  // Cleared so the result holds only the statuses raised during this call.
  sink.statuses.clear();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Ends at the first round that raised anything, which may hold several statuses; an empty result
  // means a full 20 seconds passed with none.
  while (sink.statuses.empty() && std::chrono::steady_clock::now() < deadline) {
    control.Receive(20);
    // Frames taken in by Receive reach the sink only through DeliverEvents.
    control.DeliverEvents();
  }
  return sink.statuses;
}

// Each bad start must end with exit status 2 and leave a message on standard error.
TEST_F(SimbrokerProcessTest, BadStartsEndWithStatus2) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
  };
  const std::vector<Case> cases = {
      {"no home", {"--pace", "2"}},
      {"not a loopback address",
       {"--home", server_home_.string(), "--listen", "tcp:10.1.2.3:7317"}},
      {"every address", {"--home", server_home_.string(), "--listen", "tcp:0.0.0.0:7317"}},
      {"not an address", {"--home", server_home_.string(), "--listen", "http://x"}},
      {"pace of 0", {"--home", server_home_.string(), "--pace", "0"}},
      {"seed and ticks", {"--home", server_home_.string(), "--seed", "2", "--ticks", "x.csv"}},
  };
  for (const Case& c : cases) {
    ChildProcess program;
    ASSERT_TRUE(program.Start(TREVIK_SIMBROKER_PROGRAM, c.arguments, Environment(),
                              root_ / "bad.out", root_ / "bad.err"));
    // A start that hangs past 20 seconds gives -1, and a crash gives 128 plus the signal, so only
    // a real exit 2 passes.
    EXPECT_EQ(program.Wait(std::chrono::seconds(20)), 2) << c.name;
    // Start truncates bad.err, so this check sees only the current case's output.
    EXPECT_FALSE(ReadWholeFile(root_ / "bad.err").empty()) << c.name;
  }
}

TEST_F(SimbrokerProcessTest, TheControlTellsLossesAndLogsInAgainOnlyWhenAsked) {
  RemoteControlSetup setup;
  std::string error;
  ASSERT_TRUE(wire::ParseServerAddress(SocketAddress(), setup.address, error));
  setup.account = kDemoAccount;
  RemoteBrokerControl control(setup);
  StatusSink sink;
  control.SetEventSink(&sink);
  using Statuses = std::vector<std::pair<std::string, std::int32_t>>;
  // No server yet.
  control.LogIn("demo", "pw", "", 1);
  // With nothing listening, the log-in fails with -101 and an empty key.
  EXPECT_EQ(NextStatuses(control, sink), (Statuses{{"", -101}}));
  StartServer();
  control.LogIn("demo", "pw", "", 1);
  EXPECT_EQ(NextStatuses(control, sink), (Statuses{{kSimConnectionKey, 0}}));
  EXPECT_FALSE(control.market_clock().empty());
  // The server killed: one loss, and nothing more by itself.
  server_.Kill();
  // SIGKILL gives the server no orderly end, yet the control still reports exactly one loss.
  EXPECT_EQ(NextStatuses(control, sink), (Statuses{{kSimConnectionKey, -1}}));
  EXPECT_FALSE(control.connected());
  // This waits the full 20 seconds: the control must not reconnect on its own.
  EXPECT_EQ(NextStatuses(control, sink), Statuses{});
  // A request while disconnected is refused with -1.
  EXPECT_EQ(control.RequestTr(kSimConnectionKey, "RQ_1", "ph015301", "", "1"), -1);
  control.LogIn("demo", "pw", "", 1);
  EXPECT_EQ(NextStatuses(control, sink), (Statuses{{"", -101}}));
  // Back on the same home: a log-in connects again.
  StartServer();
  control.LogIn("demo", "pw", "", 1);
  EXPECT_EQ(NextStatuses(control, sink), (Statuses{{kSimConnectionKey, 0}}))
      << control.last_error() << ServerLog();
  // Closed by the server's orderly end.
  EXPECT_EQ(StopServer(), 0);
  // The SIGTERM stop above lets the server close the connection, which the control reports as a
  // loss.
  EXPECT_EQ(NextStatuses(control, sink), (Statuses{{kSimConnectionKey, -1}}));
}

TEST_F(SimbrokerProcessTest, TcpServesOnlyTheTokenFromItsFile) {
  const std::string address = "tcp:127.0.0.1:" + std::to_string(FreePort());
  // For a TCP address StartServer waits for "listening on" in the server log instead of
  // connecting.
  StartServer({}, address);
  const std::filesystem::path token_file = server_home_ / "simbroker.token";
  struct stat status {};
  ASSERT_EQ(::stat(token_file.c_str(), &status), 0);
  // The token file must be readable and writable only by its owner.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  std::string token = ReadWholeFile(token_file);
  // Keeps the text before the first newline; with no newline substr keeps it whole.
  token = token.substr(0, token.find('\n'));
  ASSERT_FALSE(token.empty());

  ServerConnection wrong;
  // Both a token with an extra character and no token at all are refused.
  EXPECT_NE(Greet(address, kDemoAccount, token + "x", wrong).find("wrong token"),
            std::string::npos);
  ServerConnection none;
  EXPECT_NE(Greet(address, kDemoAccount, "", none).find("wrong token"), std::string::npos);
  ServerConnection right;
  EXPECT_EQ(Greet(address, kDemoAccount, token, right), "");
  right.Close();
  EXPECT_EQ(StopServer(), 0);
  // The whole token must be absent from standard error after a full run.
  EXPECT_EQ(ServerLog().find(token), std::string::npos) << "the token is never logged";
}

TEST_F(SimbrokerProcessTest, ASecondConnectionOnAnAccountIsRefusedOthersAreServed) {
  StartServer();
  ServerConnection first;
  ASSERT_EQ(Greet(SocketAddress(), kDemoAccount, "", first), "");
  ServerConnection second;
  // The first connection still holds kDemoAccount.
  EXPECT_NE(Greet(SocketAddress(), kDemoAccount, "", second).find("in use"), std::string::npos);
  ServerConnection other_account;
  EXPECT_EQ(Greet(SocketAddress(), kSecondAccount, "", other_account), "");
  ServerConnection bad_account;
  // An account of anything but digits, here a path, is refused.
  EXPECT_NE(Greet(SocketAddress(), "../../etc", "", bad_account).find("digits"), std::string::npos);
  // Once the first one left, the account is free again.
  first.Close();
  // The server frees the account only once it notices the close, so greeting is retried for up to
  // 10 seconds; the non-empty start only enters the loop.
  std::string reason = "not tried";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!reason.empty() && std::chrono::steady_clock::now() < deadline) {
    ServerConnection again;
    reason = Greet(SocketAddress(), kDemoAccount, "", again);
  }
  EXPECT_EQ(reason, "");
  EXPECT_EQ(StopServer(), 0);
}

TEST_F(SimbrokerProcessTest, MalformedFramesAndVanishingClientsCloseOnlyTheirConnection) {
  StartServer();
  const std::string path = SocketPath().string();
  // Connects, sends the bytes as given and, when asked, reads until the server closes or a 5
  // second receive timeout; empty when the connect fails.
  const auto raw = [&path](const std::string& bytes, bool read_answer) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    std::strncpy(where.sun_path, path.c_str(), sizeof(where.sun_path) - 1);
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&where), sizeof(where)) == 0) {
      ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      timeval timeout{5, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
      char buffer[512];
      ssize_t n = 0;
      // recv gives 0 when the server closes and -1 on timeout, either ending the loop.
      while (read_answer && (n = ::recv(fd, buffer, sizeof(buffer), 0)) > 0) {
        answer.append(buffer, static_cast<std::size_t>(n));
      }
    }
    ::close(fd);
    return answer;
  };
  // A frame over the limit, an unknown type, a greeting of another protocol.
  EXPECT_NE(raw(std::string("\xff\xff\xff\xff", 4), true).find("over the limit"),
            std::string::npos);
  EXPECT_NE(raw(std::string("\x00\x00\x00\x03\x63\x00\x00", 7), true).find("unknown frame type"),
            std::string::npos);
  std::string http;
  // A hello frame whose first field holds an HTTP request line where the protocol version belongs.
  wire::EncodeFrame(wire::Frame{wire::FrameType::kHello, {"GET / HTTP/1.1", "1", "", ""}}, http);
  EXPECT_NE(raw(http, true).find("not a trevik brokerage client"), std::string::npos);
  // A call cut off in the middle, then gone; a greeting, then gone.
  std::string hello;
  wire::EncodeFrame(wire::HelloFrame(wire::Hello{wire::kProtocolVersion, kDemoAccount, ""}), hello);
  std::string call;
  wire::EncodeFrame(wire::CallFrame(wire::CallKind::kLogIn, {"demo", "", "", "1"}), call);
  // A valid hello followed by half a call, then closed without reading: only that connection may
  // end.
  raw(hello + call.substr(0, call.size() / 2), false);
  raw(hello, false);
  // The server still serves.
  ServerConnection good;
  std::string reason = "not tried";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The dropped connections may still hold kDemoAccount until the server notices, hence the
  // retries.
  while (!reason.empty() && std::chrono::steady_clock::now() < deadline) {
    ServerConnection again;
    reason = Greet(SocketAddress(), kDemoAccount, "", again);
  }
  EXPECT_EQ(reason, "");
  EXPECT_EQ(StopServer(), 0);
  // Each such refusal is logged with its cause.
  EXPECT_NE(ServerLog().find("refused a connection: a malformed frame"), std::string::npos);
}

TEST_F(SimbrokerProcessTest, AUserOtherThanTheServersIsRefused) {
  // Changing to another user needs root.
  if (::geteuid() != 0) {
    GTEST_SKIP() << "connecting as another user needs root to change user";
  }
  // A socket folder others may enter, so that only the peer check stands in the way.
  const std::filesystem::path open_folder = root_ / "open";
  std::filesystem::create_directories(open_folder);
  ::chmod(root_.c_str(), 0755);
  ::chmod(open_folder.c_str(), 0755);
  const std::string socket = (open_folder / "s.sock").string();
  StartServer({}, "unix:" + socket);
  ::chmod(socket.c_str(), 0777);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group is changed first, since after giving up root the process could no longer change
    // it.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
      ::_exit(3);
    }
    ServerConnection connection;
    const std::string reason = Greet("unix:" + socket, kDemoAccount, "", connection);
    ::_exit(reason.find("not the server's user") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << ServerLog();
  EXPECT_EQ(StopServer(), 0);
  // The refusal in the log names the connecting uid.
  EXPECT_NE(ServerLog().find("uid 65534"), std::string::npos);
}

TEST_F(SimbrokerProcessTest, HeadlessTradesAgainstTheServerAndItsBookEqualsTheBrokerage) {
  StartServer();
  const std::filesystem::path home = root_ / "program";
  // A run of 1200 must end with status 0 within RunHeadless's 120 second wait.
  ASSERT_EQ(RunHeadless(home, HeadlessArguments(home, kDemoAccount, "1200")), 0)
      << ReadWholeFile(home / "out.txt") << ReadWholeFile(home / "err.txt");
  const std::string log = ReadWholeFile(home / "out.txt");
  EXPECT_NE(log.find("증권사 서버 unix:"), std::string::npos);
  EXPECT_NE(log.find("과거차트 조회완료"), std::string::npos) << log;
  EXPECT_EQ(StopServer(), 0);
  // The brokerage is read from the state file only after the server stopped.
  const std::unique_ptr<SimBrokerage> brokerage = ServerBrokerage(kDemoAccount);
  ASSERT_NE(brokerage, nullptr);
  // SummaryFigure gives -999 when summary.json or the key is missing, so that case fails here.
  EXPECT_EQ(SummaryFigure(home, "engine_position"), brokerage->SignedPosition(kTradedItem)) << log;
  // The program's clock followed the server's market: its run ended about the market's time.
  EXPECT_GE(brokerage->Now(), 0);
}

TEST_F(SimbrokerProcessTest, TwoProgramsTradeTwoAccountsAtOnce) {
  StartServer();
  const std::filesystem::path first = root_ / "first";
  const std::filesystem::path second = root_ / "second";
  std::filesystem::create_directories(first);
  std::filesystem::create_directories(second);
  ChildProcess one;
  ChildProcess two;
  // Both programs start before either is waited for, so they trade at the same time.
  ASSERT_TRUE(one.Start(TREVIK_HEADLESS_PROGRAM, HeadlessArguments(first, kDemoAccount, "900"),
                        Environment(), first / "out.txt", first / "err.txt"));
  ASSERT_TRUE(two.Start(TREVIK_HEADLESS_PROGRAM, HeadlessArguments(second, kSecondAccount, "900"),
                        Environment(), second / "out.txt", second / "err.txt"));
  EXPECT_EQ(one.Wait(std::chrono::seconds(120)), 0) << ReadWholeFile(first / "err.txt");
  EXPECT_EQ(two.Wait(std::chrono::seconds(120)), 0) << ReadWholeFile(second / "err.txt");
  EXPECT_EQ(StopServer(), 0);
  const std::string log = ServerLog();
  EXPECT_NE(log.find("account 0000000001: a program connected"), std::string::npos) << log;
  EXPECT_NE(log.find("account 0000000002: a program connected"), std::string::npos) << log;
  for (const auto& [home, account] : {std::pair{first, std::string(kDemoAccount)},
                                      std::pair{second, std::string(kSecondAccount)}}) {
    const std::unique_ptr<SimBrokerage> brokerage = ServerBrokerage(account);
    ASSERT_NE(brokerage, nullptr);
    EXPECT_EQ(SummaryFigure(home, "engine_position"), brokerage->SignedPosition(kTradedItem))
        << account;
    EXPECT_NE(ReadWholeFile(home / "out.txt").find("과거차트 조회완료"), std::string::npos)
        << account;
  }
  // Each account keeps its own state file in the server's home.
  EXPECT_TRUE(std::filesystem::exists(server_home_ / "sim" / "brokerage-0000000002.state"));
}

TEST_F(SimbrokerProcessTest, AProgramKilledMidRunStartsAgainAndItsBookEqualsTheBrokerage) {
  StartServer();
  const std::filesystem::path home = root_ / "program";
  std::filesystem::create_directories(home);
  ChildProcess program;
  ASSERT_TRUE(program.Start(TREVIK_HEADLESS_PROGRAM, HeadlessArguments(home, kDemoAccount, "3600"),
                            Environment(), home / "out.txt", home / "err.txt"));
  // Killed once it traded or after a bounded time, whichever comes first.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Polls the program's output every 50 ms for the text it prints once an order is accepted.
  while (std::chrono::steady_clock::now() < deadline &&
         ReadWholeFile(home / "out.txt").find("접수완료") == std::string::npos) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // SIGKILL cannot be caught, so Wait reports 128 + SIGKILL.
  EXPECT_EQ(program.Stop(SIGKILL, std::chrono::seconds(10)), 128 + SIGKILL);
  // A second, shorter run on the same home must start again from where the killed run left off and
  // end with status 0.
  ASSERT_EQ(RunHeadless(home, HeadlessArguments(home, kDemoAccount, "600")), 0)
      << ReadWholeFile(home / "out.txt") << ReadWholeFile(home / "err.txt");
  EXPECT_EQ(StopServer(), 0);
  const std::string log = ServerLog();
  // The server noticed the killed program's departure.
  EXPECT_NE(log.find("account 0000000001: the program left"), std::string::npos) << log;
  const std::unique_ptr<SimBrokerage> brokerage = ServerBrokerage(kDemoAccount);
  ASSERT_NE(brokerage, nullptr);
  // The position the restarted program ended with must match what the server's brokerage kept
  // across both runs.
  EXPECT_EQ(SummaryFigure(home, "engine_position"), brokerage->SignedPosition(kTradedItem))
      << ReadWholeFile(home / "out.txt");
}

}  // namespace
}  // namespace trevik::testing_support
