/*
 * Exercises the login dialog, the command-line reading and the local peer channel through their
 * public calls, each test with a fresh temporary folder. The login tests build a dialog over a
 * shared database, login values, scripted prompter and instance count. They type into line edits
 * found by numeric object names, then check the dialog result and what reached the values and the
 * store. The command-line tests run tables of argument lists first through the parser, then
 * through the whole program entry with a stubbed hand-off and link, and check that no home folder
 * appears on disk. The peer tests send messages to a listening channel and check the one-line text
 * wire format.
 */
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <algorithm>
#include <fstream>

#include "ui/app/command_line.h"
#include "ui/app/peer_channel.h"
#include "ui/app/trevik_app.h"
#include "ui/common/owner_drawn_button.h"
#include "ui/login/login_dialog.h"
#include "window_fixture.h"

namespace trevik::window_test {
namespace {

class LoginTest : public ::testing::Test {
 protected:
  // database_ is built from home_.path(), which works only because home_ is declared before
  // database_ and members are constructed in declaration order. The common tables are created here
  // so the dialog's first read of stored accounts finds them.
  LoginTest() : database_(home_.path(), home_.path() / "key") { database_.CreateCommonTables(); }
  // The lambda captures this and reads other_running_ each time the dialog calls it, not once at
  // construction. A test may therefore set the flag before or after opening.
  std::unique_ptr<CLoginDialog> Open() {
    auto dialog = std::make_unique<CLoginDialog>(database_, values_, prompter_, instances_,
                                                 [this] { return other_running_; });
    return dialog;
  }
  // Controls are found by object name, which is the decimal text of the id. findChild returns
  // nullptr when no child has that name.
  static QLineEdit* Edit(CLoginDialog& d, int id) {
    return d.findChild<QLineEdit*>(QString::number(id));
  }
  // The parameters map in order to edits 1064, 1065, 1066, 1057 and 1068. An empty string leaves
  // that field blank, which the confirm check accepts or refuses depending on the server radio
  // (see the Confirm table).
  static void Fill(CLoginDialog& d, const char* id, const char* password, const char* cert,
                   const char* account, const char* account_password) {
    Edit(d, 1064)->setText(id);
    Edit(d, 1065)->setText(password);
    Edit(d, 1066)->setText(cert);
    Edit(d, 1057)->setText(account);
    Edit(d, 1068)->setText(account_password);
  }
  // Checkbox 1234 must be checked before Confirm, or the consent notice appears and the dialog
  // stays open.
  static void Consent(CLoginDialog& d) { d.findChild<QCheckBox*>("1234")->setChecked(true); }

  TempFolder home_;
  CTradeDataBase database_;
  // Zero-initialised; the dialog writes the confirmed entries here, such as user_id and
  // server_type.
  LoginValues values_{};
  ScriptedPrompter prompter_;
  // Starts at one running instance; a peer reply of "5555|1" raises it to 2 in PeerReplies.
  InstanceCount instances_{1};
  // When true, Confirm ends the dialog with kLoginDuplicate instead of kLoginConfirmed.
  bool other_running_ = false;
};

// With an empty store the dialog selects the mock radio 1104 and fills in the demo account, which
// Confirm then stores like any account.
TEST_F(LoginTest, AFirstStartOffersTheDemoAccountOnTheMockServer) {
  auto dialog = Open();
  EXPECT_TRUE(dialog->findChild<QRadioButton*>("1104")->isChecked());
  EXPECT_EQ(Edit(*dialog, 1064)->text().toStdString(), DemoAccount().id);
  EXPECT_EQ(Edit(*dialog, 1057)->text().toStdString(), DemoAccount().account_number);
  Consent(*dialog);
  dialog->Confirm();
  EXPECT_EQ(dialog->result(), kLoginConfirmed);
  EXPECT_STREQ(values_.user_id, DemoAccount().id.c_str());
  // Server type 1 goes with the mock radio 1104; the real account in the next test is stored with
  // 0.
  EXPECT_EQ(values_.server_type, 1);
  // Stored like any account: the next start loads it again.
  AccountRecord stored;
  // The demo account is read back under server type 1, the type just confirmed.
  ASSERT_EQ(database_.GetRecentAccount(1, stored), 1);
  EXPECT_EQ(stored.account_number, DemoAccount().account_number);
}

// A single stored real account (server type 0) makes the dialog open on radio 1103 with its fields
// filled. Clicking the mock radio clears the id and already sets values_.server_type to 1 before
// any Confirm. Clicking back reloads the real account, certificate included.
TEST_F(LoginTest, TheServerButtonsLoadEachStoredAccount) {
  AccountRecord real;
  real.id = "realuser";
  real.password = "pw";
  real.cert_password = "cert";
  real.account_number = "1234";
  real.account_password = "0000";
  real.server_type = 0;
  database_.SaveAccount(real);
  auto dialog = Open();
  EXPECT_TRUE(dialog->findChild<QRadioButton*>("1103")->isChecked());
  EXPECT_EQ(Edit(*dialog, 1064)->text(), "realuser");
  dialog->findChild<QRadioButton*>("1104")->click();
  EXPECT_EQ(Edit(*dialog, 1064)->text(), QString());
  EXPECT_EQ(values_.server_type, 1);
  dialog->findChild<QRadioButton*>("1103")->click();
  EXPECT_EQ(Edit(*dialog, 1066)->text(), "cert");
}

struct CheckCase {
  const char* name;
  int server;  // radio 1103 real or 1104 mock
  const char* cert;
  const char* account_password;
  bool consent;
  const char* notice;  // null: confirmed
};

// The mock server needs neither certificate nor account password. The real server refuses an empty
// certificate with the fill-in notice. An unchecked consent gives the consent notice even when the
// entries would pass.
TEST_F(LoginTest, ConfirmChecksTheEntriesAndTheConsent) {
  const CheckCase cases[] = {
      {"mock without certificate", 1104, "", "", true, nullptr},
      {"real without certificate", 1103, "", "1", true, "모든 항목에 값을 입력해 주세요."},
      {"real complete", 1103, "c", "1", true, nullptr},
      {"consent unchecked", 1104, "", "", false,
       "위험고지 및 주의사항을 읽고 동의에 체크해주세요."},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The prompter is shared by all rows, so its notices are cleared so that each row sees only
    // its own.
    prompter_.notices.clear();
    auto dialog = Open();
    // The radio is clicked before Fill, because clicking a radio loads that server's stored
    // account and would overwrite typed text.
    dialog->findChild<QRadioButton*>(QString::number(c.server))->click();
    Fill(*dialog, "user", "pw", c.cert, "5555", c.account_password);
    if (c.consent) {
      Consent(*dialog);
    }
    dialog->Confirm();
    if (c.notice == nullptr) {
      EXPECT_TRUE(prompter_.notices.empty());
      EXPECT_EQ(dialog->result(), kLoginConfirmed);
    } else {
      EXPECT_EQ(prompter_.notices, std::vector<std::string>{c.notice});
      // A result of 0 means the dialog was not ended, so the operator can correct the entries.
      EXPECT_EQ(dialog->result(), 0);
      EXPECT_EQ(Edit(*dialog, 1064)->text(), "user");  // what was typed stays
    }
  }
}

// The demo entries and consent would pass, yet the running-program callback makes Confirm end with
// the duplicate result.
TEST_F(LoginTest, AnotherRunningProgramEndsTheDialogWithTheDuplicateResult) {
  other_running_ = true;
  auto dialog = Open();
  Consent(*dialog);
  dialog->Confirm();
  EXPECT_EQ(dialog->result(), kLoginDuplicate);
}

// 26 letters are typed, and values_.user_id receives only the first 18, "abcdefghijklmnopqr".
TEST_F(LoginTest, OnlyTheFirst18CharactersArePassedOn) {
  auto dialog = Open();
  Fill(*dialog, "abcdefghijklmnopqrstuvwxyz", "pw", "", "5555", "");
  Consent(*dialog);
  dialog->Confirm();
  EXPECT_STREQ(values_.user_id, "abcdefghijklmnopqr");
}

TEST_F(LoginTest, PeerReplies) {
  // A bare number is the count. With a bar, the field after it is the count: "5555-01|2" gives 2
  // and "5555|1" gives 1. Text that is not a number, "x", gives 0.
  EXPECT_EQ(PeerReplyCount("2"), 2);
  EXPECT_EQ(PeerReplyCount("5555-01|2"), 2);
  EXPECT_EQ(PeerReplyCount("5555|1"), 1);
  EXPECT_EQ(PeerReplyCount("x"), 0);
  auto dialog = Open();
  // A count of 2 raises the can't-run-two-programs notice, leaves the instance count at 1 and does
  // not start timer 2924.
  dialog->ReceivePeerReply("2");
  EXPECT_EQ(prompter_.notices,
            std::vector<std::string>{"2개 이상의 프로그램을 동시에 실행할 수 없습니다."});
  EXPECT_EQ(instances_.value, 1);
  auto* timer = dialog->findChild<QTimer*>("2924");
  ASSERT_NE(timer, nullptr);
  EXPECT_FALSE(timer->isActive());
  // A count of 1 raises the instance count to 2 and starts timer 2924 at 500 ms. When the timer
  // fires, the dialog ends as confirmed, which QTRY_COMPARE_WITH_TIMEOUT waits up to 3000 ms for
  // while processing events.
  dialog->ReceivePeerReply("5555|1");
  EXPECT_EQ(instances_.value, 2);
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->interval(), 500);
  QTRY_COMPARE_WITH_TIMEOUT(dialog->result(), kLoginConfirmed, 3000);
}

// ---- command line ----

struct LineCase {
  // The arguments after the program name, followed by the expected action, hand-off program field
  // and home option.
  std::vector<std::string> arguments;
  CommandLine::Action action;
  const char* program;
  const char* home;
};

TEST(CommandLineTest, OptionsAroundTheHandOffText) {
  using A = CommandLine::Action;
  const LineCase cases[] = {
      {{}, A::kRun, "", ""},
      {{"norun"}, A::kRun, "", ""},
      {{"norun|x"}, A::kRun, "", ""},
      {{""}, A::kRun, "", ""},
      {{"|trevik_launcher"}, A::kRun, "", ""},  // an empty first field is "norun"
      {{"trevik_launcher"}, A::kHandoff, "trevik_launcher", ""},
      {{"trevik_launcher|1.2"}, A::kHandoff, "trevik_launcher", ""},
      // The documented options, alone or around the hand-off text, in any order.
      {{"--home", "/h"}, A::kRun, "", "/h"},
      {{"--home", "/h", "norun"}, A::kRun, "", "/h"},
      {{"norun", "--home", "/h"}, A::kRun, "", "/h"},
      {{"--home", "/h", "trevik_launcher|1.2"}, A::kHandoff, "trevik_launcher", "/h"},
      {{"trevik_launcher", "--home", "/h"}, A::kHandoff, "trevik_launcher", "/h"},
      {{"--settings-changed"}, A::kSettingsChanged, "", ""},
      {{"--home", "/h", "--settings-changed"}, A::kSettingsChanged, "", "/h"},
      {{"--settings-changed", "norun"}, A::kSettingsChanged, "", ""},
      {{"--sim-pace", "60", "--home", "/h"}, A::kRun, "", "/h"},
      // The hand-off check is as strict with options as without.
      {{"../evil"}, A::kRefused, "", ""},
      {{"--home", "/h", "../evil"}, A::kRefused, "", "/h"},
      {{"sub/prog", "--home", "/h"}, A::kRefused, "", "/h"},
      {{"a\\b"}, A::kRefused, "", ""},
      {{".."}, A::kRefused, "", ""},
      {{"..."}, A::kRefused, "", ""},
      {{"/usr/bin/x"}, A::kRefused, "", ""},
      {{"/usr/bin/x|norun"}, A::kRefused, "", ""},
      // Bad options: nothing is started and nothing is written.
      {{"--home"}, A::kBadOption, "", ""},
      {{"--home", ""}, A::kBadOption, "", ""},
      {{"--home", "/a", "--home", "/b"}, A::kBadOption, "", ""},
      {{"--homes", "/h"}, A::kBadOption, "", ""},
      {{"--sim-pace"}, A::kBadOption, "", ""},
      {{"--sim-pace", "2", "--sim-pace", "3"}, A::kBadOption, "", ""},
      // One dash makes no option: a name, which the launcher's hand-off then refuses.
      {{"-h"}, A::kHandoff, "-h", ""},
      {{"--settings-changed", "trevik_launcher"}, A::kBadOption, "", ""},
      {{"a", "b"}, A::kBadOption, "", ""},
      {{"norun", "norun"}, A::kBadOption, "", ""},
  };
  for (const LineCase& c : cases) {
    // Each argument is wrapped in brackets for the trace, so that an empty argument shows as "[]"
    // while no arguments show as nothing.
    std::string shown;
    for (const std::string& argument : c.arguments) {
      shown += "[" + argument + "]";
    }
    SCOPED_TRACE(shown);
    const CommandLine line = ParseCommandLine(c.arguments);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.program_name, c.program);
    // For kBadOption rows the home field is not compared, so the table's "" in those rows asserts
    // nothing.
    if (line.action != A::kBadOption) {
      EXPECT_EQ(line.home_option, c.home);
    }
  }
}

// The program's own reading of its arguments: a hand-off reaches the launcher's checked
// hand-off with its first field whatever options stand around it, and ends before any folder,
// store or window is made; refusals reach nothing.
TEST(CommandLineTest, TheProgramHandsOffOnlyTheFirstFieldAndMakesNothing) {
  struct Case {
    std::vector<std::string> arguments;  // after the program name; "HOME" is the home folder
    bool wired;
    int exit_code;
    const char* handed;  // the field given to the hand-off; "" when it was not called
  };
  // Exit code 7 is what the stubbed hand-off returns, passed straight through by RunTrevik. Code 2
  // covers a refused name, an unwired hand-off and a bad option line.
  const Case cases[] = {
      {{"--home", "HOME", "trevik_launcher|1.0"}, true, 7, "trevik_launcher"},
      {{"trevik_launcher", "--home", "HOME"}, true, 7, "trevik_launcher"},
      {{"other_program"}, true, 7, "other_program"},  // the hand-off itself refuses other names
      {{"--home", "HOME", "../trevik_launcher"}, true, 2, ""},
      {{"trevik_launcher"}, false, 2, ""},
      {{"--home"}, true, 2, ""},
      {{"--home", "HOME", "a", "b"}, true, 2, ""},
  };
  for (const Case& c : cases) {
    TempFolder root;
    const std::string home = (root.path() / "home").string();
    // The program name comes first, as argv[0] does for main.
    std::vector<std::string> texts{"trevik"};
    for (const std::string& argument : c.arguments) {
      texts.push_back(argument == "HOME" ? home : argument);
    }
    // argv points into the strings of texts, so texts must not change size after this. The
    // trailing nullptr matches the argv that main receives.
    std::vector<char*> argv;
    for (std::string& text : texts) {
      argv.push_back(text.data());
    }
    argv.push_back(nullptr);
    SCOPED_TRACE(texts.size() > 1 ? texts[1] : "");
    AppWiring wiring;
    std::vector<std::string> handed;
    std::vector<std::string> homes;  // the home folder option passed on to the launcher
    // An unwired row leaves handoff empty, and then even a valid launcher name ends with exit code
    // 2.
    if (c.wired) {
      wiring.handoff = [&handed, &homes](const std::string& field, const std::string& home_option) {
        handed.push_back(field);
        homes.push_back(home_option);
        return 7;
      };
    }
    // Every row must end before any brokerage link is opened, so a call here fails the test.
    wiring.link = [](const LinkParts&, std::string& error) -> std::unique_ptr<LiveLink> {
      ADD_FAILURE() << "no brokerage is opened by a hand-off or a refusal";
      error = "not here";
      return nullptr;
    };
    EXPECT_EQ(RunTrevik(static_cast<int>(texts.size()), argv.data(), wiring), c.exit_code);
    if (*c.handed != '\0') {
      EXPECT_EQ(handed, std::vector<std::string>{c.handed});
      // The launcher receives the home path only when --home was among the arguments, and an empty
      // string otherwise.
      const bool home_given =
          std::find(c.arguments.begin(), c.arguments.end(), "--home") != c.arguments.end();
      EXPECT_EQ(homes, std::vector<std::string>{home_given ? home : std::string()});
    } else {
      EXPECT_TRUE(handed.empty());
    }
    EXPECT_FALSE(std::filesystem::exists(home)) << "no home folder is made";
  }
}

// ---- peer channel ----

TEST(PeerChannelTest, MessagesReachTheListenerOfTheTitle) {
  PeerChannel channel;
  // A title can have one listener: the second Listen on the same title reports kInUse.
  ASSERT_EQ(channel.Listen("trevik test window"), PeerChannel::ListenResult::kListening);
  PeerChannel second;
  EXPECT_EQ(second.Listen("trevik test window"), PeerChannel::ListenResult::kInUse);
  EXPECT_TRUE(PeerChannel::IsListening("trevik test window"));
  EXPECT_FALSE(PeerChannel::IsListening("no such window"));
  QSignalSpy spy(&channel, &PeerChannel::Received);
  // Send returns false when no channel listens on the title, so nothing is queued for it.
  ASSERT_TRUE(PeerChannel::Send("trevik test window", PeerMessage{3038, 7, "5555|1"}));
  EXPECT_FALSE(PeerChannel::Send("no such window", PeerMessage{3034, 0, {}}));
  // Delivery is asynchronous; wait runs the event loop for up to 3000 ms until Received is
  // emitted.
  ASSERT_TRUE(spy.wait(3000));
  // The first signal argument carries the PeerMessage packed in a QVariant.
  const auto message = spy.takeFirst().at(0).value<PeerMessage>();
  EXPECT_EQ(message.code, 3038u);
  EXPECT_EQ(message.wparam, 7);
  EXPECT_EQ(message.text, "5555|1");
}

TEST(PeerChannelTest, WireFormat) {
  PeerMessage message;
  // The format is code, wparam and text separated by bars and ended by a newline. Everything after
  // the second bar is the text, bars included, and a negative wparam is accepted.
  EXPECT_TRUE(DecodePeerMessage("3039|-1|title|with bar\n", message));
  EXPECT_EQ(message.code, 3039u);
  EXPECT_EQ(message.wparam, -1);
  EXPECT_EQ(message.text, "title|with bar");
  // A line without the wparam and text fields, or with a code that is not a number, fails to
  // decode.
  EXPECT_FALSE(DecodePeerMessage("3034\n", message));
  EXPECT_FALSE(DecodePeerMessage("x|1|\n", message));
  // A newline inside the text is encoded as a space, so that one message stays one line.
  EXPECT_EQ(EncodePeerMessage(PeerMessage{3034, 0, "a\nb"}), "3034|0|a b\n");
}

}  // namespace
}  // namespace trevik::window_test
