/*
 * Checks the simbroker's command-line parsing, its server-address parsing with the loopback check,
 * and whole-token comparison, using tables of accepted and refused inputs. Each row gets fresh
 * result objects. The parser's error text must be empty exactly when parsing succeeds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/simbroker/server_token.h"
#include "apps/simbroker/simbroker_options.h"
#include "wire/address.h"

namespace trevik {
namespace {

bool Parse(const std::vector<const char*>& arguments, SimbrokerOptions& options,
           std::string& error) {
  // Puts a program name first because the parser reads argv as main would, with the options
  // starting after argv[0].
  std::vector<const char*> argv = {"trevik-simbroker"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return ParseSimbrokerOptions(static_cast<int>(argv.size()), argv.data(), options, error);
}

TEST(SimbrokerOptionsTest, CommandLinesAreReadOrRefusedWithAReason) {
  struct Case {
    const char* name;
    std::vector<const char*> arguments;
    bool good;
  };
  // Pace 0 and 3601 are refused, while 60 and (below) 2.5 pass, so fractional paces lie between
  // those ends. --seed together with --ticks is refused as a pair.
  const std::vector<Case> cases = {
      {"home only", {"--home", "/tmp/x"}, true},
      {"everything",
       {"--home", "/tmp/x", "--listen", "tcp:127.0.0.1:7317", "--seed", "4", "--pace", "60"},
       true},
      {"no home", {"--pace", "2"}, false},
      {"pace 0", {"--home", "/tmp/x", "--pace", "0"}, false},
      {"pace too fast", {"--home", "/tmp/x", "--pace", "3601"}, false},
      {"pace not a number", {"--home", "/tmp/x", "--pace", "fast"}, false},
      {"seed not a number", {"--home", "/tmp/x", "--seed", "-1"}, false},
      {"seed and ticks", {"--home", "/tmp/x", "--seed", "1", "--ticks", "t.csv"}, false},
      {"unknown option", {"--home", "/tmp/x", "--verbose", "1"}, false},
      {"missing value", {"--home"}, false},
  };
  for (const Case& c : cases) {
    SimbrokerOptions options;
    std::string error;
    EXPECT_EQ(Parse(c.arguments, options, error), c.good) << c.name << ": " << error;
    // A refusal must carry a reason, and a success must leave the error empty.
    EXPECT_EQ(error.empty(), c.good) << c.name;
  }
  SimbrokerOptions options;
  std::string error;
  ASSERT_TRUE(Parse({"--home", "/tmp/x", "--pace", "2.5", "--seed", "9"}, options, error));
  EXPECT_EQ(options.pace, 2.5);
  EXPECT_EQ(options.seed, 9u);
  // The help text and the man page are both built from the same SimbrokerHelp description.
  EXPECT_NE(HelpText(SimbrokerHelp()).find("--listen unix:PATH"), std::string::npos);
  EXPECT_NE(ManPage(SimbrokerHelp()).find(".SH OPTIONS"), std::string::npos);
}

TEST(SimbrokerOptionsTest, AddressesAreUnixSocketsOrIpv4PortsAndOnlyLoopbackCounts) {
  struct Case {
    const char* text;
    bool good;
    bool loopback;
  };
  const std::vector<Case> cases = {
      {"unix:/run/user/1000/trevik/simbroker.sock", true, false},
      {"unix:", false, false},
      {"tcp:127.0.0.1:7317", true, true},
      {"tcp:127.1.2.3:1", true, true},
      {"tcp:10.0.0.1:7317", true, false},
      {"tcp:0.0.0.0:7317", true, false},
      {"tcp:localhost:7317", false, false},
      {"tcp:127.0.0.1:0", false, false},
      {"tcp:127.0.0.1:65536", false, false},
      {"tcp:127.0.0.256:80", false, false},
      {"tcp:127.0.0.1", false, false},
      {"http://127.0.0.1", false, false},
  };
  for (const Case& c : cases) {
    wire::ServerAddress address;
    std::string error;
    EXPECT_EQ(wire::ParseServerAddress(c.text, address, error), c.good) << c.text << ": " << error;
    // Loopback is only checked for good TCP addresses, so the loopback column means nothing for
    // unix sockets and refused texts.
    if (c.good && address.kind == wire::ServerAddress::Kind::kTcp) {
      EXPECT_EQ(wire::IsLoopbackHost(address.host), c.loopback) << c.text;
    }
  }
  wire::ServerAddress address;
  std::string error;
  // A unix socket path of 200 characters is refused even though its form is right.
  EXPECT_FALSE(wire::ParseServerAddress("unix:" + std::string(200, 'x'), address, error));
}

TEST(SimbrokerOptionsTest, TokensCompareWhole) {
  EXPECT_TRUE(SameToken("abc123", "abc123"));
  EXPECT_FALSE(SameToken("abc12", "abc123"));
  EXPECT_FALSE(SameToken("abc1234", "abc123"));
  EXPECT_FALSE(SameToken("abd123", "abc123"));
  // Two empty tokens never compare equal. The other rows show that a prefix, a longer string or
  // one changed character all fail.
  EXPECT_FALSE(SameToken("", ""));
}

}  // namespace
}  // namespace trevik
