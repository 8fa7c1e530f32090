#include "launcher/core/updater.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "base/release_signature.h"
#include "base/version_marker.h"
#include "launcher/core/launcher_messages.h"
#include "launcher/core/release_publishing.h"
#include "launcher/core/release_sequence.h"
#include "tests/launcher/recording_view.h"
#include "tests/launcher/release_fixture.h"

namespace trevik {
namespace {

using testing_support::FakeProgramText;
using testing_support::ReadWholeFile;
using testing_support::RecordingView;
using testing_support::WriteWholeFile;

class UpdaterTest : public testing_support::ReleaseFixture {
 public:
  UpdateOutcome Check() {
    UpdateInfo info;
    std::string error_text;
    EXPECT_TRUE(FetchUpdateInfo(settings_, public_, info, error_text)) << error_text;
    EXPECT_EQ(info.launcher_version, published_.launcher_version);
    EXPECT_EQ(info.program_version, published_.program_version);
    Updater updater(settings_, install_, public_, &view_);
    UpdateOutcome outcome = updater.Run(info);
    connections_ = updater.downloader().connections_opened();
    return outcome;
  }

  std::size_t FilesIn(const std::string& folder) const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                  std::filesystem::directory_iterator()));
  }

  RecordingView view_;
  int connections_ = -1;
};

TEST_F(UpdaterTest, ComparesVersionTextsExactly) {
  const struct {
    const char* what;
    const char* installed_launcher;
    const char* installed_program;  // "" : no program in the folder
    const char* published_launcher;
    const char* published_program;
    bool launcher_downloaded;
    bool program_downloaded;
  } cases[] = {
      {"all current", "1,0,0,3", "1,0,0,12", "1,0,0,3", "1,0,0,12", false, false},
      {"program older", "1,0,0,3", "1,0,0,2", "1,0,0,3", "1,0,0,12", false, true},
      {"published program older", "1,0,0,3", "1,0,0,12", "1,0,0,3", "1,0,0,2", false, true},
      {"no program in the folder", "1,0,0,3", "", "1,0,0,3", "1,0,0,12", false, true},
      {"launcher differs", "1,0,0,2", "1,0,0,12", "1,0,0,3", "1,0,0,12", true, false},
      {"both differ", "1,0,0,2", "1,0,0,2", "2,0,0,0", "2,0,0,0", true, true},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(install_);
    std::filesystem::create_directories(install_);
    Install(c.installed_launcher, c.installed_program);
    Publish(c.published_launcher, c.published_program);
    const int launcher_before = server_.RetrievalsOf("trevik_launcher");
    const int program_before = server_.RetrievalsOf("trevik");
    view_ = RecordingView();
    const UpdateOutcome outcome = Check();
    ASSERT_TRUE(outcome.start_program) << c.what << ": " << outcome.error_text;
    EXPECT_EQ(outcome.program_path, Installed("trevik")) << c.what;
    EXPECT_EQ(outcome.argument, c.launcher_downloaded ? "trevik_launcher" : "norun") << c.what;
    EXPECT_EQ(server_.RetrievalsOf("trevik_launcher") - launcher_before,
              c.launcher_downloaded ? 1 : 0)
        << c.what;
    EXPECT_EQ(server_.RetrievalsOf("trevik") - program_before, c.program_downloaded ? 1 : 0)
        << c.what;
    EXPECT_EQ(ReadVersionText(Installed("trevik")), c.published_program) << c.what;
    EXPECT_EQ(ReadVersionText(Installed("trevik_launcher")), c.installed_launcher)
        << c.what << ": the running launcher is never replaced";
    EXPECT_EQ(ReadVersionText(Installed("trevik_launcher.tmp")),
              c.launcher_downloaded ? c.published_launcher : "")
        << c.what;
    EXPECT_EQ(std::filesystem::exists(Installed("trevik_launcher.tmp.sha256.sig")),
              c.launcher_downloaded)
        << c.what;
    const bool nothing = !c.launcher_downloaded && !c.program_downloaded;
    EXPECT_EQ(connections_, nothing ? 0 : 1) << c.what;
    EXPECT_EQ(view_.up_to_date_, nothing ? Installed("trevik") : "") << c.what;
    EXPECT_EQ(view_.progress_.empty(), nothing) << c.what;
    EXPECT_TRUE(view_.messages_.empty()) << c.what;
    EXPECT_EQ(FilesIn(install_),
              2u + (c.launcher_downloaded ? 3u : 0u) -
                  (std::string(c.installed_program).empty() && !c.program_downloaded ? 1u : 0u))
        << c.what << ": no temporary file is left";
  }
}

TEST_F(UpdaterTest, OnlyTheProgramOutOfDateStartsItWithNorun) {
  Install("1,0,0,3", "1,0,0,2");
  Publish("1,0,0,3", "1,0,0,12");
  const UpdateOutcome outcome = Check();
  ASSERT_TRUE(outcome.start_program) << outcome.error_text;
  std::string error_text;
  ASSERT_EQ(StartTradingProgram(outcome, install_, error_text), 0) << error_text;
  EXPECT_EQ(WaitForRuns(1), "program norun\n");
}

TEST_F(UpdaterTest, NewLauncherIsSwappedInByTheProgramAndFindsEverythingCurrent) {
  Install("1,0,0,2", "1,0,0,12");
  Publish("1,0,0,3", "1,0,0,12");
  const UpdateOutcome outcome = Check();
  ASSERT_TRUE(outcome.start_program) << outcome.error_text;
  ASSERT_EQ(outcome.argument, "trevik_launcher");
  std::string error_text;
  ASSERT_EQ(StartTradingProgram(outcome, install_, error_text), 0) << error_text;
  // The program swaps the launcher in and starts it; the new launcher checks again and
  // starts the program normally.
  EXPECT_EQ(WaitForRuns(3), "program trevik_launcher\nlauncher\nprogram norun\n");
  EXPECT_EQ(ReadVersionText(Installed("trevik_launcher")), "1,0,0,3");
  EXPECT_FALSE(std::filesystem::exists(Installed("trevik_launcher.tmp")));
  EXPECT_FALSE(std::filesystem::exists(Installed("trevik_launcher.tmp.sha256")));
  EXPECT_EQ(server_.RetrievalsOf("trevik_launcher"), 1) << "downloaded once, no loop";
  EXPECT_EQ(server_.RetrievalsOf("trevik"), 0);
}

TEST_F(UpdaterTest, FailedDownloadsInstallNothingAndStartNothing) {
  const auto resign = [](UpdaterTest& t, const std::string& name) {
    std::string other_secret;
    std::string other_public;
    ASSERT_TRUE(GenerateReleaseKeyPair(other_secret, other_public));
    std::string error_text;
    ASSERT_TRUE(PublishProgram(t.remote_, name, other_secret, error_text));
  };
  const struct {
    const char* what;
    std::function<void(UpdaterTest&)> change_release;
    std::function<void(UpdaterTest&, std::size_t block)> on_block;
  } cases[] = {
      {"program changed after publishing",
       [](UpdaterTest& t) { std::ofstream(t.Remote("trevik"), std::ios::app) << "#\n"; }, nullptr},
      {"digest signed by another key", [&](UpdaterTest& t) { resign(t, "trevik"); }, nullptr},
      {"digest file of the launcher served for the program",
       [](UpdaterTest& t) {
         std::filesystem::copy_file(t.Remote("trevik_launcher.sha256"), t.Remote("trevik.sha256"),
                                    std::filesystem::copy_options::overwrite_existing);
         std::filesystem::copy_file(t.Remote("trevik_launcher.sha256.sig"),
                                    t.Remote("trevik.sha256.sig"),
                                    std::filesystem::copy_options::overwrite_existing);
       },
       nullptr},
      {"program carries another version than the list",
       [](UpdaterTest& t) {
         WriteProgram(t.Remote("trevik"), FakeProgramText("fake-program", "1,0,0,11"));
         std::string error_text;
         ASSERT_TRUE(PublishProgram(t.remote_, "trevik", t.secret_, error_text));
       },
       nullptr},
      {"program missing from the listing",
       [](UpdaterTest& t) { std::filesystem::remove(t.Remote("trevik")); }, nullptr},
      {"digest file missing",
       [](UpdaterTest& t) { std::filesystem::remove(t.Remote("trevik.sha256")); }, nullptr},
      {"transfer broken off",
       [](UpdaterTest& t) {
         // A large program, so the transfer is still running after its first block.
         WriteProgram(t.Remote("trevik"), FakeProgramText("fake-program", "1,0,0,12") + "#" +
                                              std::string(24 * 1024 * 1024, 'p') + "\n");
         std::string error_text;
         ASSERT_TRUE(PublishProgram(t.remote_, "trevik", t.secret_, error_text));
       },
       [](UpdaterTest& t, std::size_t block) {
         if (block == 1) {
           t.server_.Stop();
         }
       }},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(server_.Restart()) << c.what;
    std::filesystem::remove_all(install_);
    std::filesystem::create_directories(install_);
    Install("1,0,0,3", "1,0,0,2");
    Publish("1,0,0,3", "1,0,0,12");
    c.change_release(*this);
    const std::string installed = ReadWholeFile(Installed("trevik"));
    view_ = RecordingView();
    if (c.on_block) {
      view_.on_progress = [this, &c](std::size_t block) { c.on_block(*this, block); };
    }
    const UpdateOutcome outcome = Check();
    EXPECT_FALSE(outcome.start_program) << c.what;
    EXPECT_FALSE(outcome.error_text.empty()) << c.what;
    EXPECT_EQ(ReadWholeFile(Installed("trevik")), installed) << c.what;
    ASSERT_FALSE(view_.messages_.empty()) << c.what;
    EXPECT_EQ(view_.messages_.back(), kDownloadFailedMessage) << c.what;
    EXPECT_EQ(FilesIn(install_), 2u) << c.what << ": no temporary file is left";
  }
  EXPECT_FALSE(std::filesystem::exists(install_ + "/runs.log"));
}

TEST_F(UpdaterTest, ReleaseListMustBeSignedAndComplete) {
  Install("1,0,0,3", "1,0,0,12");
  Publish("1,0,0,3", "1,0,0,12");
  UpdateInfo info;
  std::string error_text;
  EXPECT_TRUE(FetchUpdateInfo(settings_, public_, info, error_text)) << error_text;
  std::string other_secret;
  std::string other_public;
  ASSERT_TRUE(GenerateReleaseKeyPair(other_secret, other_public));
  EXPECT_FALSE(FetchUpdateInfo(settings_, other_public, info, error_text));
  EXPECT_FALSE(FetchUpdateInfo(settings_, "", info, error_text)) << "no key, no update";
  WriteWholeFile(Remote("release.txt"), "trevik_launcher 1,0,0,3\ntrevik 1,0,0,13\n");
  EXPECT_FALSE(FetchUpdateInfo(settings_, public_, info, error_text)) << "changed list";

  const struct {
    const char* text;
    bool valid;
  } lists[] = {
      {"sequence 7\ntrevik_launcher 1,0,0,3\ntrevik 1,0,0,12\n", true},
      {"trevik 1,0,0,12\r\ntrevik_launcher 1,0,0,3\r\nnotes here\nsequence 18446744073709551615\n",
       true},
      {"trevik_launcher 1,0,0,3\ntrevik 1,0,0,12\n", false},  // no sequence
      {"sequence 7\ntrevik_launcher 1,0,0,3\n", false},
      {"sequence 7\ntrevik_launcher 1,0,0,3\ntrevik 1,0,0,12\ntrevik 1,0,0,13\n", false},
      {"sequence 7\ntrevik_launcher 1,0,0,3\ntrevik ../../bin/sh\n", false},
      {"sequence 7\ntrevik_launcher 1,0,0\ntrevik 1,0,0,12\n", false},
      {"sequence 7\ntrevik_launcher  1,0,0,3\ntrevik 1,0,0,12\n", false},
      {"sequence 7\nsequence 8\ntrevik_launcher 1,0,0,3\ntrevik 1,0,0,12\n", false},
      {"sequence 0\ntrevik_launcher 1,0,0,3\ntrevik 1,0,0,12\n", false},
      {"sequence -7\ntrevik_launcher 1,0,0,3\ntrevik 1,0,0,12\n", false},
      {"sequence +7\ntrevik_launcher 1,0,0,3\ntrevik 1,0,0,12\n", false},
      {"sequence 7x\ntrevik_launcher 1,0,0,3\ntrevik 1,0,0,12\n", false},
      {"sequence 18446744073709551616\ntrevik_launcher 1,0,0,3\ntrevik 1,0,0,12\n", false},
  };
  for (const auto& list : lists) {
    EXPECT_EQ(ParseReleaseList(list.text, info), list.valid) << list.text;
  }
  ASSERT_TRUE(ParseReleaseList(lists[0].text, info));
  EXPECT_EQ(info.sequence, 7u);
  EXPECT_EQ(ReleaseListText(info), lists[0].text);
}

// A changed server replays a list that was signed for an older release: the launcher
// remembers the highest sequence it accepted and refuses to go back.
TEST_F(UpdaterTest, ReplayedOlderReleaseListIsRefused) {
  Install("1,0,0,3", "1,0,0,12");
  Publish("1,0,0,3", "1,0,0,12");
  const std::string old_list = ReadWholeFile(Remote("release.txt"));
  const std::string old_signature = ReadWholeFile(Remote("release.txt.sig"));
  const std::string old_program = ReadWholeFile(Remote("trevik"));
  const std::string old_digest = ReadWholeFile(Remote("trevik.sha256"));
  const std::string old_digest_signature = ReadWholeFile(Remote("trevik.sha256.sig"));
  EXPECT_EQ(Check().start_program, true);
  EXPECT_EQ(ReadWholeFile(home_ + "/launcher.state"), "release_sequence=1\n");

  // The new release is installed.
  Publish("1,0,0,3", "1,0,0,13");
  EXPECT_TRUE(Check().start_program);
  EXPECT_EQ(ReadVersionText(Installed("trevik")), "1,0,0,13");
  EXPECT_EQ(ReadWholeFile(home_ + "/launcher.state"), "release_sequence=2\n");
  const std::string installed = ReadWholeFile(Installed("trevik"));

  // The old release with its genuine signatures is put back on the server.
  WriteWholeFile(Remote("release.txt"), old_list);
  WriteWholeFile(Remote("release.txt.sig"), old_signature);
  WriteWholeFile(Remote("trevik"), old_program);
  WriteWholeFile(Remote("trevik.sha256"), old_digest);
  WriteWholeFile(Remote("trevik.sha256.sig"), old_digest_signature);
  UpdateInfo info;
  std::string error_text;
  EXPECT_FALSE(FetchUpdateInfo(settings_, public_, info, error_text));
  EXPECT_NE(error_text.find("older"), std::string::npos) << error_text;
  EXPECT_TRUE(info.program_version.empty()) << "nothing of a refused list is passed on";
  EXPECT_EQ(ReadWholeFile(Installed("trevik")), installed);
  EXPECT_EQ(ReadWholeFile(home_ + "/launcher.state"), "release_sequence=2\n");

  // The same list again, and a newer one, are accepted.
  Publish("1,0,0,3", "1,0,0,14");
  EXPECT_TRUE(FetchUpdateInfo(settings_, public_, info, error_text)) << error_text;
  EXPECT_EQ(info.sequence, 3u);
  EXPECT_TRUE(FetchUpdateInfo(settings_, public_, info, error_text)) << error_text;
  EXPECT_EQ(ReadWholeFile(home_ + "/launcher.state"), "release_sequence=3\n");
}

TEST_F(UpdaterTest, AcceptedSequenceIsKeptInTheHomeFolder) {
  const std::string state = home_ + "/launcher.state";
  std::uint64_t accepted = 99;
  std::string error_text;
  ASSERT_TRUE(ReadAcceptedReleaseSequence(home_, accepted, error_text)) << error_text;
  EXPECT_EQ(accepted, 0u) << "no state yet: every list is newer";
  const struct {
    std::uint64_t offered;
    bool accepted;
    const char* state_after;
  } steps[] = {
      {5, true, "release_sequence=5\n"},
      {5, true, "release_sequence=5\n"},
      {4, false, "release_sequence=5\n"},
      {1, false, "release_sequence=5\n"},
      {6, true, "release_sequence=6\n"},
      {1000000000000, true, "release_sequence=1000000000000\n"},
      {6, false, "release_sequence=1000000000000\n"},
  };
  for (const auto& step : steps) {
    EXPECT_EQ(AcceptReleaseSequence(home_, step.offered, error_text), step.accepted)
        << step.offered;
    EXPECT_EQ(ReadWholeFile(state), step.state_after) << step.offered;
  }
  EXPECT_EQ(std::filesystem::status(state).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  for (const auto& entry : std::filesystem::directory_iterator(home_)) {
    EXPECT_EQ(entry.path().filename().string().find(".part-"), std::string::npos)
        << "no temporary file is left: " << entry.path();
  }

  // While another launcher holds the state, an acceptance waits for it.
  {
    const int lock = open((state + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    std::atomic<bool> done = false;
    std::string thread_error;
    std::thread other([&] {
      EXPECT_TRUE(AcceptReleaseSequence(home_, 1000000000001, thread_error)) << thread_error;
      done = true;
    });
    // A slow machine may make this pass without the wait being shown; it never fails falsely.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(done);
    EXPECT_EQ(ReadWholeFile(state), "release_sequence=1000000000000\n");
    close(lock);
    other.join();
    EXPECT_EQ(ReadWholeFile(state), "release_sequence=1000000000001\n");
  }

  // A damaged state refuses every list rather than starting over from 0.
  for (const char* damaged : {"", "release_sequence=\n", "release_sequence=x5\n", "sequence=5\n"}) {
    WriteWholeFile(state, damaged);
    EXPECT_FALSE(AcceptReleaseSequence(home_, 7, error_text)) << damaged;
    EXPECT_NE(error_text.find("damaged"), std::string::npos) << error_text;
    EXPECT_EQ(ReadWholeFile(state), damaged);
  }
  EXPECT_FALSE(AcceptReleaseSequence("", 7, error_text)) << "no home folder, no update";
}

TEST_F(UpdaterTest, PublishedSequencesGrow) {
  Publish("1,0,0,3", "1,0,0,12");
  UpdateInfo info{"1,0,0,3", "1,0,0,12", sequence_};
  std::string error_text;
  EXPECT_FALSE(PublishReleaseList(remote_, info, secret_, error_text)) << "the same sequence";
  EXPECT_NE(error_text.find("above 1"), std::string::npos) << error_text;
  EXPECT_EQ(NextReleaseSequence(remote_, 0), sequence_ + 1);
  EXPECT_EQ(NextReleaseSequence(remote_, 1700000000), 1700000000u) << "the clock, when higher";
  EXPECT_EQ(NextReleaseSequence(base_ + "/nothing-published", 0), 1u);
  info.sequence = NextReleaseSequence(remote_, 0);
  EXPECT_TRUE(PublishReleaseList(remote_, info, secret_, error_text)) << error_text;
  EXPECT_EQ(ReadWholeFile(Remote("release.txt")).rfind("sequence 2\n", 0), 0u);

  // A whole release is checked before anything is written.
  WriteProgram(Remote("trevik"), FakeProgramText("fake-program", "1,0,0,13"));
  const std::string digest = ReadWholeFile(Remote("trevik.sha256"));
  const struct {
    const char* what;
    UpdateInfo info;
    const char* mentions;
  } refused[] = {
      {"an old sequence", {"1,0,0,3", "1,0,0,13", 2}, "above 2"},
      {"no version", {"1,0,0,3", "", 3}, "version marker"},
  };
  for (const auto& c : refused) {
    EXPECT_FALSE(PublishRelease(remote_, c.info, secret_, error_text)) << c.what;
    EXPECT_NE(error_text.find(c.mentions), std::string::npos) << c.what << ": " << error_text;
    EXPECT_EQ(ReadWholeFile(Remote("trevik.sha256")), digest) << c.what;
  }
  EXPECT_TRUE(PublishRelease(remote_, {"1,0,0,3", "1,0,0,13", 3}, secret_, error_text))
      << error_text;
  EXPECT_NE(ReadWholeFile(Remote("trevik.sha256")), digest);
}

}  // namespace
}  // namespace trevik
