// Downloads over explicit TLS from a real FTPS server on 127.0.0.1 with certificates made
// by the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/version_marker.h"
#include "launcher/core/ftp_downloader.h"
#include "launcher/core/updater.h"
#include "tests/launcher/release_fixture.h"

namespace trevik {
namespace {

using testing_support::FtpTestServer;
using testing_support::ReadWholeFile;
using testing_support::WriteWholeFile;

class FtpsTest : public testing_support::ReleaseFixture {
 public:
  // The fixture's plain server keeps running, and a second server, which requires TLS, starts on
  // its own port over the same server folder.
  void SetUp() override {
    ReleaseFixture::SetUp();
    // Stops if the fixture's own setup already failed, since the folders or the plain server may
    // be missing.
    if (HasFatalFailure()) {
      return;
    }
    ASSERT_TRUE(MakeCertificate("server", "127.0.0.1")) << "openssl could not make a certificate";
    ASSERT_TRUE(MakeCertificate("other", "127.0.0.1"));
    ASSERT_TRUE(MakeCertificate("named", "updates.example.test"));
    tls_server_.UseTls(base_ + "/server.crt", base_ + "/server.key");
    ASSERT_TRUE(tls_server_.Start(server_root_, base_ + "/ftps.log"));
  }

  // Stops the TLS server before the fixture removes the folder it serves and logs to.
  void TearDown() override {
    tls_server_.Stop();
    ReleaseFixture::TearDown();
  }

  // A self-signed certificate for a host (an IP address or a DNS name): <base>/<name>.crt
  // and <name>.key.
  bool MakeCertificate(const std::string& name, const std::string& host) const {
    const bool address = host.find_first_not_of("0123456789.") == std::string::npos;
    const std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
        " -subj /CN=" +
        host + " -addext subjectAltName=" + (address ? "IP:" : "DNS:") + host + " -keyout '" +
        base_ + "/" + name + ".key' -out '" + base_ + "/" + name + ".crt' >/dev/null 2>&1";
    // A zero status from the shell means openssl wrote both the key and the certificate.
    return std::system(command.c_str()) == 0;
  }

  // Starts from the fixture's stored credentials and timeouts and changes only the port, the TLS
  // switch and the CA file.
  FtpParameters Parameters(int port, bool use_tls, const std::string& ca_file) const {
    FtpParameters parameters = settings_.server;
    parameters.port = port;
    parameters.use_tls = use_tls;
    parameters.ca_file = ca_file;
    return parameters;
  }

  FtpTestServer tls_server_;
};

// Each case connects with a fresh downloader and expects either the content or a failure whose
// error text contains the given words.
TEST_F(FtpsTest, DownloadsOnlyFromTheServerWithTheTrustedCertificate) {
  const std::string content(200000, 'x');
  WriteWholeFile(Remote("trevik"), content);
  const struct {
    const char* what;
    bool tls_server;
    bool use_tls;
    const char* ca_file;               // in the test's folder; "" for the system's certificates
    const char* error_mentions;        // "" when the download succeeds
    const char* presented = "server";  // the certificate the TLS server presents
  } cases[] = {
      // The server refuses transfers on a data channel without TLS, so a download that
      // succeeds was protected end to end.
      {"TLS, the server's certificate trusted", true, true, "server.crt", ""},
      {"TLS, another certificate trusted", true, true, "other.crt", "certificate"},
      {"TLS, the server's certificate trusted but made for another name", true, true, "named.crt",
       "certificate", "named"},
      {"TLS, the system's certificates", true, true, "", "certificate"},
      {"plain commands to a server that requires TLS", true, false, "", "550"},
      {"TLS asked of a server without it", false, true, "server.crt", "SSL level"},
  };
  // The TLS server is restarted only when a case asks for another presented certificate: once to
  // switch to "named", and once back to "server" for the case after it.
  std::string presented = "server";
  for (const auto& c : cases) {
    if (presented != c.presented) {
      presented = c.presented;
      tls_server_.UseTls(base_ + "/" + presented + ".crt", base_ + "/" + presented + ".key");
      ASSERT_TRUE(tls_server_.Restart()) << c.what;
    }
    const std::string target = Installed("trevik");
    WriteWholeFile(target, "installed");
    FtpDownloader downloader;
    // An empty CA file name is passed as an empty string, so the downloader falls back to the
    // system's certificates.
    const std::string ca_file = *c.ca_file == '\0' ? std::string() : base_ + "/" + c.ca_file;
    // Cases with tls_server false go to the fixture's plain server, which has no TLS.
    const int port = c.tls_server ? tls_server_.port() : server_.port();
    // The window is nullptr, so only last_error() carries the reason for a failure.
    const bool downloaded = downloader.Connect(Parameters(port, c.use_tls, ca_file), nullptr) &&
                            downloader.Download("/www/morab/solution/trevik", target);
    const bool should_download = *c.error_mentions == '\0';
    EXPECT_EQ(downloaded, should_download) << c.what << ": " << downloader.last_error();
    if (!should_download) {
      EXPECT_NE(downloader.last_error().find(c.error_mentions), std::string::npos)
          << c.what << ": " << downloader.last_error();
    }
    // A failed download must leave the target at the "installed" text written before the case.
    EXPECT_EQ(ReadWholeFile(target), should_download ? content : std::string("installed"))
        << c.what;
    // Each case disconnects before the next one, which may restart the TLS server.
    downloader.Disconnect();
  }
}

// Runs the whole update path, from fetching the manifest to installing the program, over TLS.
TEST_F(FtpsTest, UpdateOverTlsInstallsTheVerifiedProgram) {
  // The launcher is already at 1,0,0,13 and only the program, at 1,0,0,12, is older than the
  // release.
  Install("1,0,0,13", "1,0,0,12");
  Publish("1,0,0,13");
  LauncherSettings settings = settings_;
  settings.server = Parameters(tls_server_.port(), true, base_ + "/server.crt");
  SignedManifest release;
  std::string error_text;
  // The manifest is fetched over TLS and checked against the fixture's public key.
  ASSERT_TRUE(FetchReleaseManifest(settings, install_, public_, release, error_text)) << error_text;
  EXPECT_EQ(release.manifest.version, "1,0,0,13");
  Updater updater(settings, install_, public_, nullptr);
  const UpdateOutcome outcome = updater.Run(release);
  EXPECT_TRUE(outcome.start_program) << outcome.error_text;
  // The test expects the program to be started with the argument "norun" after the update.
  EXPECT_EQ(outcome.argument, "norun");
  EXPECT_EQ(ReadVersionText(Installed("trevik")), "1,0,0,13");
  // Both servers serve the same folder, so an empty RETR count on the plain server's log shows
  // that the program came over TLS.
  EXPECT_EQ(server_.RetrievalsOf("trevik"), 0) << "nothing went over the plain server";
}

}  // namespace
}  // namespace trevik
