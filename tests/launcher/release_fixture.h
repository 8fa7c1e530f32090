#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "base/launcher_handoff.h"
#include "launcher/core/launcher_settings.h"
#include "launcher/core/release_publishing.h"
#include "launcher/core/updater.h"
#include "tests/launcher/ftp_test_server.h"
#include "tests/launcher/temp_folder.h"

namespace trevik::testing_support {

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

inline void WriteWholeFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// A small stand-in for a program: a shell script carrying a version marker. The trading
// program's stand-in runs this test binary as "--fake-program" (records its argument, then
// runs the real hand-off); the launcher's runs it as "--fake-launcher" (runs the real update
// check and starts the program).
// Like the real programs, a stand-in carries the release key it was built with.
inline std::string FakeProgramText(const std::string& role, const std::string& version,
                                   const std::string& key_hex) {
  return "#!/bin/sh\n# TREVIK_FILE_VERSION=" + version +
         "\n# TREVIK_RELEASE_KEY=" + (key_hex.empty() ? std::string("none") : key_hex) +
         "\nexec \"$TREVIK_TEST_BINARY\" --" + role + " \"$(dirname \"$0\")\" \"$@\"\n";
}

// An installation folder, an update server folder with a release, a key pair, and a real
// FTP server on 127.0.0.1.
class ReleaseFixture : public ::testing::Test {
 public:
  void SetUp() override {
    base_ = MakeTempFolder("launcher");
    ASSERT_FALSE(base_.empty());
    install_ = base_ + "/install";
    staging_ = base_ + "/staging";
    home_ = base_ + "/home";
    server_root_ = base_ + "/server";
    remote_ = server_root_ + "/www/morab/solution";
    std::filesystem::create_directories(install_);
    std::filesystem::create_directories(staging_);
    std::filesystem::create_directories(remote_);
    ASSERT_TRUE(GenerateReleaseKeyPair(secret_, public_));
    ASSERT_TRUE(server_.Start(server_root_, base_ + "/server.log"));

    settings_.server.host = "127.0.0.1";
    settings_.server.user = FtpTestServer::kUser;
    settings_.server.password = FtpTestServer::kPassword;
    settings_.server.port = server_.port();
    settings_.server.connect_timeout_s = 5;
    settings_.server.stall_timeout_s = 2;
    settings_.home_folder = home_;
    // The fake programs started by a test read the same settings from the environment.
    setenv("TREVIK_UPDATE_HOST", "127.0.0.1", 1);
    setenv("TREVIK_UPDATE_USER", FtpTestServer::kUser, 1);
    setenv("TREVIK_UPDATE_PASSWORD", FtpTestServer::kPassword, 1);
    setenv("TREVIK_UPDATE_PORT", std::to_string(server_.port()).c_str(), 1);
    setenv("TREVIK_TEST_PUBLIC_KEY", public_.c_str(), 1);
    setenv("TREVIK_HOME", home_.c_str(), 1);
    setenv("TREVIK_TEST_BINARY", std::filesystem::read_symlink("/proc/self/exe").c_str(), 1);
  }

  void TearDown() override {
    server_.Stop();
    for (const char* name : {"TREVIK_UPDATE_HOST", "TREVIK_UPDATE_USER", "TREVIK_UPDATE_PASSWORD",
                             "TREVIK_UPDATE_PORT", "TREVIK_TEST_PUBLIC_KEY", "TREVIK_HOME"}) {
      unsetenv(name);
    }
    std::filesystem::remove_all(base_);
  }

  std::string Installed(const std::string& name) const { return install_ + "/" + name; }
  std::string Remote(const std::string& name) const { return remote_ + "/" + name; }

  static void WriteProgram(const std::string& path, const std::string& text) {
    WriteWholeFile(path, text);
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
  }

  // A stand-in for one of the programs, built with the fixture's release key.
  std::string Fake(const std::string& role, const std::string& version,
                   const std::string& extra = "") const {
    return FakeProgramText(role, version, public_) + extra;
  }

  void Install(const std::string& launcher_version, const std::string& program_version) {
    if (!launcher_version.empty()) {
      WriteProgram(Installed("trevik_launcher"), Fake("fake-launcher", launcher_version));
    }
    if (!program_version.empty()) {
      WriteProgram(Installed("trevik"), Fake("fake-program", program_version));
    }
  }

  // Publishes a release of the two stand-ins with this version (an extra text makes a
  // rebuild with other contents) through the release tool's own function: programs, then
  // the signed manifest, whose sequence is above the one of every manifest published before.
  void Publish(const std::string& version, const std::string& launcher_extra = "",
               const std::string& program_extra = "") {
    WriteProgram(staging_ + "/trevik_launcher", Fake("fake-launcher", version, launcher_extra));
    WriteProgram(staging_ + "/trevik", Fake("fake-program", version, program_extra));
    std::string error_text;
    ASSERT_TRUE(PublishRelease(
        remote_,
        {{"trevik_launcher", staging_ + "/trevik_launcher"}, {"trevik", staging_ + "/trevik"}},
        ++sequence_, secret_, published_, error_text))
        << error_text;
  }

  // Signs a manifest of the caller's making into the server's folder, as a publisher
  // holding the key could.
  void SignOnServer(const ReleaseManifest& manifest) {
    std::string error_text;
    ASSERT_TRUE(WriteSignedManifest(remote_, manifest, secret_, error_text)) << error_text;
  }

  // The lines the stand-ins wrote into the installation folder's "runs.log", once `count`
  // lines are there (waits at most twenty seconds).
  std::string WaitForRuns(std::size_t count) const {
    std::string runs;
    for (int attempt = 0; attempt < 2000; ++attempt) {
      runs = ReadWholeFile(install_ + "/runs.log");
      if (static_cast<std::size_t>(std::count(runs.begin(), runs.end(), '\n')) >= count) {
        return runs;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return runs;
  }

  std::string base_;
  std::string install_;
  std::string staging_;  // where a release is built before it is published
  std::string home_;     // the launcher's home folder (its settings and the simulated terminal)
  std::string server_root_;
  std::string remote_;
  std::string secret_;
  std::string public_;
  ReleaseManifest published_;
  std::uint64_t sequence_ = 0;  // of the last manifest published
  LauncherSettings settings_;
  FtpTestServer server_;
};

}  // namespace trevik::testing_support
