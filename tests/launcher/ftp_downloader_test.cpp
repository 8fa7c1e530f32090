#include "launcher/core/ftp_downloader.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "launcher/core/launcher_messages.h"
#include "tests/launcher/recording_view.h"
#include "tests/launcher/release_fixture.h"

namespace trevik {
namespace {

using testing_support::ReadWholeFile;
using testing_support::RecordingView;
using testing_support::WriteWholeFile;

// Adds a downloader, a recording window and a simulated clock to the release fixture, so each test
// starts from a fresh installation and server folder.
class FtpDownloaderTest : public testing_support::ReleaseFixture {
 public:
  // Every test connects through here so that progress timing comes from tick_ and not from the
  // real clock.
  bool Connect() {
    // One simulated second per block, so the progress figures are fixed.
    downloader_.SetTickSource([this] { return tick_ += 1000; });
    // Connects with the fixture's stored server settings and reports to view_.
    return downloader_.Connect(settings_.server, &view_);
  }

  // Counts the temporary files a download leaves in the installation folder; it reads only the top
  // level of install_.
  std::size_t LeftoverParts() const {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(install_)) {
      // Any name containing ".part-" counts, wherever that text appears in the name.
      if (entry.path().filename().string().find(".part-") != std::string::npos) {
        ++count;
      }
    }
    return count;
  }

  // Content that changes from byte to byte, so blocks written out of order or twice would not
  // match the original.
  static std::string Bytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
      bytes[i] = static_cast<char>(i * 7 + i / 251);
    }
    return bytes;
  }

  FtpDownloader downloader_;
  RecordingView view_;
  // The clock starts 4096 below the 32-bit limit and each tick adds 1000, so the fifth tick wraps
  // to 904; the timing figures must come out the same across the wrap.
  std::uint32_t tick_ = 0xFFFFF000u;  // wraps during the download
};

TEST_F(FtpDownloaderTest, ZeroByteFileGivesOneAllZeroProgress) {
  WriteWholeFile(Remote("empty.bin"), "");
  ASSERT_TRUE(Connect());
  const std::string target = Installed("empty.bin");
  ASSERT_TRUE(downloader_.Download("/www/morab/solution/empty.bin", target))
      << downloader_.last_error();
  EXPECT_TRUE(std::filesystem::exists(target));
  EXPECT_EQ(std::filesystem::file_size(target), 0u);
  // An empty file still gives exactly one report, and every count in it is zero.
  ASSERT_EQ(view_.progress_.size(), 1u);
  const DownloadProgress& p = view_.progress_[0];
  EXPECT_EQ(p.name, target);
  EXPECT_EQ(p.total + p.received, 0u);
  EXPECT_EQ(p.percent + p.speed + p.hours + p.minutes + p.seconds, 0);
  // The Korean text is the window's speed, remaining time and size line, rendered for all-zero
  // progress.
  EXPECT_EQ(ProgressText(p), "속도 : 0KB/초 남은시간 : 0초 0/0 KB");
  // The window's events were handled once, right after that single report.
  EXPECT_EQ(view_.progress_pumps_, 1);
}

TEST_F(FtpDownloaderTest, ProgressAfterEveryBlockAndAfterTheLastRead) {
  // With 65536-byte blocks this is 131082 bytes: two full blocks and a 10-byte tail.
  const std::string content = Bytes(2 * FtpDownloader::kBlockSize + 10);
  WriteWholeFile(Remote("data.bin"), content);
  ASSERT_TRUE(Connect());
  const std::string target = Installed("data.bin");
  // A doubled leading slash and a backslash in the remote path; the test expects the download to
  // succeed with the same content.
  ASSERT_TRUE(downloader_.Download("//www\\morab/solution/data.bin", target))
      << downloader_.last_error();
  EXPECT_EQ(ReadWholeFile(target), content);
  const std::uint64_t total = content.size();
  // One report after each of the three reads, then one more after the final read, which adds no
  // bytes.
  const std::uint64_t expected[] = {65536, 131072, total, total};
  ASSERT_EQ(view_.progress_.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(view_.progress_[i].received, expected[i]) << i;
    EXPECT_EQ(view_.progress_[i].total, total) << i;
  }
  // Two simulated seconds after the start (the first tick is the start).
  EXPECT_EQ(view_.progress_[0].speed, 65536);
  EXPECT_EQ(view_.progress_[0].seconds, 1);
  // 65536 * 100 / 131082 is 49.99, truncated to 49; the remaining 65546 bytes at 65536 per second
  // round down to 1 second.
  EXPECT_EQ(view_.progress_[0].percent, 49);
  EXPECT_EQ(view_.progress_[3].percent, 100);
  // progress_pumps_ counts only pumps that come right after a report, so this shows that no report
  // waited for later events.
  EXPECT_EQ(view_.progress_pumps_, 4) << "events are handled after every progress report";
  EXPECT_EQ(LeftoverParts(), 0u);
  struct stat status {};
  ASSERT_EQ(stat(target.c_str(), &status), 0);
  // Only the permission bits are compared, with the file type masked off.
  EXPECT_EQ(status.st_mode & 07777, 0755u) << "a new file can be run";
}

// A written program is a plain program: never setuid or setgid, never writable by others,
// whatever the file it replaces was.
TEST_F(FtpDownloaderTest, ReplacedFileIsWrittenAsAPlainProgram) {
  // The old modes are owner-only, setuid plus setgid plus writable by all, and group-writable;
  // each one must still end as 0755.
  for (const mode_t old_mode : {0700u, 06777u, 0664u}) {
    WriteWholeFile(Remote("tool"), "new");
    const std::string target = Installed("tool");
    WriteWholeFile(target, "old");
    ASSERT_EQ(chmod(target.c_str(), old_mode), 0);
    // Reconnects on every pass, which also restarts the simulated clock from its last value.
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(downloader_.Download("/www/morab/solution/tool", target));
    struct stat status {};
    ASSERT_EQ(stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0755u) << std::oct << old_mode;
    EXPECT_EQ(ReadWholeFile(target), "new");
  }
}

// The manifest's size caps what is taken: a file of another size on the server is refused
// before any transfer.
TEST_F(FtpDownloaderTest, FileOfAnotherSizeThanExpectedIsRefusedBeforeTransfer) {
  // The server's file is 5000 bytes, one more than the size passed as expected on the next line.
  WriteWholeFile(Remote("tool"), std::string(5000, 'x'));
  const std::string target = Installed("tool");
  ASSERT_TRUE(Connect());
  // The fourth argument is the expected size; a mismatch fails the call, and the error names the
  // server's size.
  EXPECT_FALSE(downloader_.Download("/www/morab/solution/tool", target, {}, 4999));
  EXPECT_NE(downloader_.last_error().find("5000 bytes on the server"), std::string::npos)
      << downloader_.last_error();
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_EQ(LeftoverParts(), 0u);
  // The same file with the matching size downloads, so the refusal above came only from the size.
  EXPECT_TRUE(downloader_.Download("/www/morab/solution/tool", target, {}, 5000));
}

// The remote folder holds only "other", so "trevik" is not in its listing.
TEST_F(FtpDownloaderTest, FileMissingFromListingFailsBeforeAnyTransfer) {
  const std::string target = Installed("trevik");
  WriteWholeFile(target, "installed");
  WriteWholeFile(Remote("other"), "x");
  ASSERT_TRUE(Connect());
  EXPECT_FALSE(downloader_.Download("/www/morab/solution/trevik", target));
  // A path that names a folder on the server is refused like a missing file and creates nothing
  // locally.
  EXPECT_FALSE(downloader_.Download("/www/morab/solution", Installed("folder")))
      << "a folder is not a file";
  EXPECT_EQ(ReadWholeFile(target), "installed");
  EXPECT_TRUE(view_.progress_.empty());
  // The server's log has no RETR for "trevik", so the refusal came from the listing before any
  // transfer.
  EXPECT_EQ(server_.RetrievalsOf("trevik"), 0);
  EXPECT_EQ(LeftoverParts(), 0u);
  EXPECT_FALSE(std::filesystem::exists(Installed("folder")));
}

// UTF-8 folder and file names containing a space, on both the server side and the local side.
TEST_F(FtpDownloaderTest, KoreanFolderAndFileNames) {
  std::filesystem::create_directories(server_root_ + "/업데이트/트레빅 2");
  WriteWholeFile(server_root_ + "/업데이트/트레빅 2/한글 파일.dat", "가나다");
  ASSERT_TRUE(Connect());
  RemoteListing entries;
  ASSERT_TRUE(downloader_.ListFolder("/업데이트/트레빅 2/", entries)) << downloader_.last_error();
  ASSERT_EQ(entries.count("/업데이트/트레빅 2/한글 파일.dat"), 1u);
  // The listed size is in bytes: three Korean syllables take 9 bytes in UTF-8.
  EXPECT_EQ(entries.at("/업데이트/트레빅 2/한글 파일.dat").size, std::string("가나다").size());
  std::filesystem::create_directories(install_ + "/설치");
  const std::string target = install_ + "/설치/한글.dat";
  ASSERT_TRUE(downloader_.Download("/업데이트/트레빅 2/한글 파일.dat", target))
      << downloader_.last_error();
  EXPECT_EQ(ReadWholeFile(target), "가나다");
  EXPECT_EQ(view_.progress_.back().name, target);
}

// Restarting the server between two downloads must lead to one new connection, not a failure.
TEST_F(FtpDownloaderTest, ServerClosingBetweenDownloadsReconnects) {
  WriteWholeFile(Remote("a"), "first");
  WriteWholeFile(Remote("b"), "second");
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(downloader_.Download("/www/morab/solution/a", Installed("a")));
  // connections_opened counts control connections; the first download reuses the one Connect
  // opened.
  EXPECT_EQ(downloader_.connections_opened(), 1);
  ASSERT_TRUE(server_.Restart());  // drops the open connection
  ASSERT_TRUE(downloader_.Download("/www/morab/solution/b", Installed("b")))
      << downloader_.last_error();
  EXPECT_EQ(ReadWholeFile(Installed("b")), "second");
  EXPECT_EQ(downloader_.connections_opened(), 2);
  EXPECT_EQ(view_.progress_.back().name, Installed("b")) << "the window is kept";
}

// No Connect call comes before the first Download, so the downloader has no parameters to use.
TEST_F(FtpDownloaderTest, WithoutStoredParametersNothingConnects) {
  EXPECT_FALSE(downloader_.Download("/www/morab/solution/a", Installed("a")));
  FtpParameters no_password = settings_.server;
  no_password.password.clear();
  EXPECT_FALSE(downloader_.Connect(no_password, &view_));
  RemoteListing entries;
  EXPECT_FALSE(downloader_.ListFolder("/", entries));
  // Across the failed calls above, the window received exactly one message, the unreachable-server
  // text.
  EXPECT_EQ(view_.messages_, std::vector<std::string>{kServerUnreachableMessage});
  FtpParameters wrong = settings_.server;
  wrong.password = "wrong";
  // A wrong password also fails to connect; the message list is not checked again after this call.
  EXPECT_FALSE(downloader_.Connect(wrong, &view_));
}

TEST_F(FtpDownloaderTest, SilentServerFailsWithinTheStallLimit) {
  // Accepts connections (the system completes them) but never greets.
  const int silent = socket(AF_INET, SOCK_STREAM, 0);
  // Binding to port 0 on loopback lets the system choose a free port, which getsockname then reads
  // back.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // listen makes the kernel complete incoming handshakes, so the client connects but is never sent
  // a greeting.
  ASSERT_EQ(listen(silent, 4), 0);
  ASSERT_EQ(getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);
  FtpParameters parameters = settings_.server;
  parameters.port = ntohs(address.sin_port);
  // A one-second stall limit keeps the failing Connect short.
  parameters.stall_timeout_s = 1;
  EXPECT_FALSE(downloader_.Connect(parameters, &view_));
  EXPECT_FALSE(downloader_.IsConnected());
  EXPECT_FALSE(downloader_.last_error().empty());
  close(silent);
}

// Each case breaks the transfer after the first block arrives, and the old target must survive
// unchanged.
TEST_F(FtpDownloaderTest, BrokenTransfersLeaveTheTargetUntouched) {
  // 24 MiB, so the server cannot have handed the whole file to the sockets before the failure
  // happens.
  constexpr std::size_t size = 24 * 1024 * 1024;  // more than the sockets hold at once
  const struct {
    const char* what;
    std::function<void(FtpDownloaderTest&)> on_first_block;
  } cases[] = {
      {"server killed", [](FtpDownloaderTest& t) { t.server_.Stop(); }},
      {"server stalls", [](FtpDownloaderTest& t) { t.server_.Pause(); }},
      {"file grows beyond its listed size",
       [](FtpDownloaderTest& t) {
         // Appends another 24 MiB to the server's file in the middle of the transfer, so more
         // bytes arrive than the listing announced.
         std::ofstream(t.Remote("big.bin"), std::ios::app) << std::string(size, 'x');
       }},
  };
  for (const auto& c : cases) {
    // A restart undoes the previous case's Stop or Pause and drops any open connection.
    ASSERT_TRUE(server_.Restart());
    WriteWholeFile(Remote("big.bin"), std::string(size, 'b'));
    const std::string target = Installed("big.bin");
    WriteWholeFile(target, "installed");
    // A fresh view for each case, so progress_.size() counts from 1 again and the callback fires
    // on this case's first block.
    view_ = RecordingView();
    // The callback acts only on the first report.
    view_.on_progress = [&](std::size_t block) {
      if (block == 1) {
        c.on_first_block(*this);
      }
    };
    ASSERT_TRUE(Connect()) << c.what;
    EXPECT_FALSE(downloader_.Download("/www/morab/solution/big.bin", target)) << c.what;
    EXPECT_FALSE(downloader_.last_error().empty()) << c.what;
    EXPECT_EQ(ReadWholeFile(target), "installed") << c.what;
    EXPECT_EQ(LeftoverParts(), 0u) << c.what;
    // No report ever shows more received bytes than the listed size, even when the file grows.
    EXPECT_LT(view_.progress_.back().received, size + 1) << c.what;
  }
}

}  // namespace
}  // namespace trevik
