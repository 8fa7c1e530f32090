/*
 * Builds a trade store of six closed NQ sets in a temporary folder, then runs the report over it
 * both through RunReport and through the built trevik-report program. The tests check what the
 * report writes: summary JSON and text, the trades CSV, the equity pictures as PNG and SVG, and
 * the HTML page. The expected figures are worked out by hand from kSets, so changing one set
 * changes several expectations. A global environment holds the QGuiApplication that QImage and
 * QSvgRenderer use, and the fixture's SetUp rebuilds the store before each test. Other tests check
 * that the store is left unchanged and that bad homes, accounts and arguments are refused with a
 * readable reason.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <QGuiApplication>
#include <QImage>
#include <QSvgRenderer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "apps/report/equity_picture.h"
#include "apps/report/report_page.h"
#include "apps/report/report_run.h"
#include "page_screenshot.h"
#include "persistence/store_fixture.h"
#include "persistence/trade_database.h"

namespace trevik {
namespace {

namespace fs = std::filesystem;
using testing::FileBytes;
using testing::JunkBytes;
using testing::TempFolder;
using testing::WriteFileBytes;

// Used both to open the store and in the report options, and it is part of the account database's
// file name.
constexpr const char* kAccount = "5550-01";

// The application the pictures need: made before the first test, destroyed after the last,
// before the program's exit handlers run.
class GuiApplicationEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    // Static, because the application keeps references to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "report_tests";
    static char* argv[] = {name, nullptr};
    application_ = std::make_unique<QGuiApplication>(argc, argv);
  }
  void TearDown() override { application_.reset(); }

 private:
  std::unique_ptr<QGuiApplication> application_;
};

// Registered during static initialization, before the tests run; gtest takes ownership of the
// environment and deletes it.
[[maybe_unused]] ::testing::Environment* const registered =
    ::testing::AddGlobalTestEnvironment(new GuiApplicationEnvironment);

// Binary mode keeps the file's bytes as written, so expected text with \n matches exactly.
std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// "key": value lines of the summary JSON.
std::map<std::string, std::string> JsonValues(const std::string& json) {
  std::map<std::string, std::string> values;
  std::istringstream lines(json);
  std::string line;
  while (std::getline(lines, line)) {
    // The key is the text between the first quote and the first ": "; lines without both, such as
    // braces, are skipped. For example, '  "trades": 6,' gives trades → 6. A string value keeps
    // its quotes, as "5550-01" does.
    const std::size_t open = line.find('"');
    const std::size_t close = line.find("\": ");
    if (open == std::string::npos || close == std::string::npos) {
      continue;
    }
    std::string value = line.substr(close + 3);
    if (!value.empty() && value.back() == ',') {
      value.pop_back();
    }
    values[line.substr(open + 1, close - open - 1)] = value;
  }
  return values;
}

// Pixels in the red of a profit and the blue of a loss.
struct MarkColours {
  int profit_red = 0;
  int loss_blue = 0;
};

MarkColours CountMarkColours(const QImage& image) {
  MarkColours counts;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor color = image.pixelColor(x, y);
      // Each pixel is tested against both colours, and no pixel can pass both, since one needs red
      // above 180 and the other needs red below 80. Opaque rgb(208,32,32) passes as red and
      // rgb(32,64,192) as blue.
      counts.profit_red += color.red() > 180 && color.green() < 80 && color.blue() < 80 ? 1 : 0;
      counts.loss_blue += color.blue() > 160 && color.red() < 80 && color.green() < 100 ? 1 : 0;
    }
  }
  return counts;
}

struct LoggedSet {
  const char* in_time;
  const char* out_time;
  // Side 2 is a buy and side 1 a sell, as the CSV shows them; fee is the fee of the whole set.
  std::int32_t side;
  std::int32_t volume;
  double in_price;
  double out_price;
  double profit;
  double fee;
};

// Six NQ sets over three exit days, one of them the day before midnight of a night session.
// Profit of a set: (out - in) x side sign x 4 ticks a point x $5 a tick x volume.
constexpr LoggedSet kSets[] = {
    {"20261214223000", "20261214224500", 2, 1, 15000.00, 15010.00, 200.0, 4.98},
    {"20261214225000", "20261214231000", 1, 2, 15012.00, 15020.50, -340.0, 9.96},
    {"20261214233000", "20261215001500", 2, 1, 15018.25, 15016.25, -40.0, 4.98},
    {"20261215003000", "20261215004500", 1, 1, 15016.00, 15001.00, 300.0, 4.98},
    {"20261215223000", "20261215230000", 2, 1, 15050.00, 15050.00, 0.0, 4.98},
    {"20261216220000", "20261216221500", 2, 3, 15100.00, 15105.25, 315.0, 14.94},
};

class ReportStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs before every test, each with its own fixture object and TempFolder.
    CTradeDataBase store(Home(), temp_.path() / "key");
    // Each store call reports success as 1.
    ASSERT_EQ(store.CreateCommonTables(), 1);
    ASSERT_EQ(store.OpenAccount(kAccount), 1);
    int sequence = 0;
    for (const LoggedSet& logged : kSets) {
      PositionSet set;
      // snprintf copies the time text into the fixed array, truncating it if the array is too
      // small and ending it with a null.
      std::snprintf(set.in_time, sizeof set.in_time, "%s", logged.in_time);
      std::snprintf(set.out_time, sizeof set.out_time, "%s", logged.out_time);
      set.in_type = logged.side;
      // The closing side is the other side: 3 − 2 = 1 and 3 − 1 = 2.
      set.out_type = 3 - logged.side;
      set.in_cheqty = logged.volume;
      set.out_cheqty = logged.volume;
      set.in_cheprice = logged.in_price;
      set.out_cheprice = logged.out_price;
      set.out_profit = logged.profit;
      // The fee is split evenly between opening and closing, so 4.98 becomes 2.49 twice.
      set.in_fee = logged.fee / 2.0;
      set.out_fee = logged.fee / 2.0;
      // Sequence numbers run from 1 to 6 in the order of kSets, and every set is logged under the
      // code NQZ20.
      ++sequence;
      ASSERT_EQ(store.LogClosedSet(kAccount, "NQZ20", sequence, 1, 1, set), 1);
    }
  }

  fs::path Home() const { return temp_.path() / "home"; }
  fs::path Out() const { return temp_.path() / "out"; }
  fs::path AccountFile() const {
    return Home() / "DataBase" / (std::string("qxvn_trevik2_") + kAccount + ".db");
  }

  ReportOptions Options(const char* first_day = "00000000",
                        const char* last_day = "99999999") const {
    ReportOptions options;
    options.home = Home().string();
    options.account = kAccount;
    options.first_day = first_day;
    options.last_day = last_day;
    options.out = Out().string();
    return options;
  }

  TempFolder temp_;
};

TEST_F(ReportStoreTest, StoredSetsGiveTheFiguresWorkedOutByHand) {
  ReportResult result;
  std::string error;
  ASSERT_TRUE(RunReport(Options(), result, error)) << error;
  EXPECT_EQ(result.account, kAccount);

  // Profits 200, -340, -40, 300, 0, 315: won 815, lost 380; equity 0, 200, -140, -180, 120,
  // 120, 435, so the deepest fall is 200 - (-180) = 380; exit days 14th, 15th, 16th.
  const std::map<std::string, std::string> json = JsonValues(ReadText(Out() / kSummaryJsonFile));
  // Fees are 4 × 4.98 + 9.96 + 14.94 = 44.82, so the net is 435 − 44.82 = 390.18. The profit
  // factor is 815 / 380 = 2.1447, and 435 over 3 days gives 145 a day. The zero-profit set is
  // neither a win nor a loss, so wins and losses add up to 5.
  const std::map<std::string, std::string> expected = {
      {"trades", "6"},
      {"wins", "3"},
      {"losses", "2"},
      {"realized_profit", "435"},
      {"fees", "44.82"},
      {"net_profit", "390.18"},
      {"profit_factor", "2.1447"},
      {"largest_loss", "-340"},
      {"max_drawdown", "380"},
      {"trading_days", "3"},
      {"profit_per_day", "145"},
      {"account", "\"5550-01\""},
  };
  for (const auto& [key, value] : expected) {
    // A missing key shows as <missing> instead of throwing from at.
    EXPECT_EQ(json.count(key) == 1 ? json.at(key) : "<missing>", value) << key;
  }

  const std::string csv = ReadText(Out() / kTradesCsvFile);
  EXPECT_EQ(csv.substr(0, csv.find('\n')),
            "number,code,side,volume,in_time,out_time,in_price,out_price,profit,fee,net,equity");
  // Net is profit less fee, −340 − 9.96 = −349.96. Equity is the running total of profit before
  // fees, 200 − 340 = −140, and the last row ends at 435.
  EXPECT_NE(csv.find("\n2,NQZ20,sell,2,20261214225000,20261214231000,15012,15020.5,-340,9.96,"
                     "-349.96,-140\n"),
            std::string::npos)
      << csv;
  EXPECT_NE(csv.find("\n6,NQZ20,buy,3,20261216220000,20261216221500,15100,15105.25,315,14.94,"
                     "300.06,435\n"),
            std::string::npos)
      << csv;
  // Money in the summary is written as in the pictures and the page.
  const std::string summary = ReadText(Out() / kSummaryTextFile);
  // The labels are padded to one column, and negative money uses U+2212.
  for (const char* line : {"realized profit  $435.00\n", "net profit       $390.18\n",
                           "largest loss     \u2212$340.00\n", "max drawdown     $380.00\n"}) {
    EXPECT_NE(summary.find(line), std::string::npos) << line << summary;
  }
}

TEST_F(ReportStoreTest, DayAndRangeSelectSetsByTheirExitDay) {
  // Sets are chosen by exit day. The third set opens on the 14th but exits after midnight, so the
  // 14th holds only 200 − 340 = −140. The 15th holds −40 + 300 + 0 = 260, adding the 16th gives
  // 575, and from the 17th no set is left.
  const struct {
    const char* first_day;
    const char* last_day;
    int trades;
    double realized_profit;
  } cases[] = {
      {"20261214", "20261214", 2, -140.0},
      {"20261215", "20261215", 3, 260.0},
      {"20261215", "20261216", 4, 575.0},
      {"20261217", "99999999", 0, 0.0},
  };
  for (const auto& c : cases) {
    ReportResult result;
    std::string error;
    ASSERT_TRUE(RunReport(Options(c.first_day, c.last_day), result, error)) << error;
    EXPECT_EQ(result.figures.trades, c.trades) << c.first_day;
    EXPECT_DOUBLE_EQ(result.figures.realized_profit, c.realized_profit) << c.first_day;
    const std::string csv = ReadText(Out() / kTradesCsvFile);
    // The CSV has a header line and one line per set, each ending in a newline.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), c.trades + 1) << c.first_day;
  }
}

TEST_F(ReportStoreTest, PicturesHaveTheExpectedSizeAndShowTheMarkers) {
  ReportResult result;
  std::string error;
  ASSERT_TRUE(RunReport(Options(), result, error)) << error;
  QImage png(QString::fromStdString((Out() / kEquityPngFile).string()));
  ASSERT_FALSE(png.isNull());
  EXPECT_EQ(png.size(), kEquityPictureSize);
  const MarkColours marked = CountMarkColours(png);
  EXPECT_GT(marked.profit_red, 3 * 40);  // three winning sets, a filled triangle each
  EXPECT_GT(marked.loss_blue, 2 * 40);
  QSvgRenderer svg(QString::fromStdString((Out() / kEquitySvgFile).string()));
  ASSERT_TRUE(svg.isValid());
  // The SVG's view box must match the PNG's pixel size.
  EXPECT_EQ(svg.viewBox(), QRect(QPoint(0, 0), kEquityPictureSize));
  std::error_code ignored;
  // The copy for screenshots ignores errors, so a missing or read-only folder does not fail the
  // test.
  fs::create_directories(TREVIK_SCREENSHOT_DIR, ignored);
  fs::copy_file(Out() / kEquityPngFile, fs::path(TREVIK_SCREENSHOT_DIR) / "report_equity.png",
                fs::copy_options::overwrite_existing, ignored);
}

TEST_F(ReportStoreTest, TheStoreIsOnlyRead) {
  // Bytes and write time are taken before the run, so any write is caught, even one that leaves
  // the content unchanged.
  const std::string account_bytes = FileBytes(AccountFile());
  const auto account_time = fs::last_write_time(AccountFile());
  const std::string common_bytes = FileBytes(Home() / "DataBase" / "qxvn_trevik2.db");
  ReportResult result;
  std::string error;
  ASSERT_TRUE(RunReport(Options(), result, error)) << error;
  EXPECT_EQ(FileBytes(AccountFile()), account_bytes);
  EXPECT_EQ(fs::last_write_time(AccountFile()), account_time);
  EXPECT_EQ(FileBytes(Home() / "DataBase" / "qxvn_trevik2.db"), common_bytes);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(Home() / "DataBase")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  // Exactly the common and account databases remain, so the run left no other file beside them.
  EXPECT_EQ(names, (std::vector<std::string>{"qxvn_trevik2.db", "qxvn_trevik2_5550-01.db"}));
}

TEST_F(ReportStoreTest, BadHomeAccountOrStoreIsRefusedWithAClearReason) {
  fs::create_directories(temp_.path() / "empty");
  fs::create_directories(temp_.path() / "junk" / "DataBase");
  // Junk bytes stored under a file name of the account-database form.
  WriteFileBytes(temp_.path() / "junk" / "DataBase" / "qxvn_trevik2_77.db", JunkBytes());
  fs::create_directories(temp_.path() / "two" / "DataBase");
  for (const char* account : {"11", "22"}) {
    // A store is opened for each account without creating common tables, so this home holds two
    // accounts.
    CTradeDataBase store(temp_.path() / "two", temp_.path() / "key");
    ASSERT_EQ(store.OpenAccount(account), 1);
  }
  const struct {
    fs::path home;
    std::string account;
    std::string error_part;
  } cases[] = {
      {temp_.path() / "missing", kAccount, "home folder not found"},
      {temp_.path() / "empty", kAccount, "no trade store in"},
      {Home(), "9999", "no trade store for account 9999"},
      {Home(), "12;drop", "invalid account number \"12;drop\""},
      {temp_.path() / "junk", "77", "not a trevik account database"},
      {temp_.path() / "junk", "", "not a trevik account database"},
      {temp_.path() / "two", "", "several accounts in"},
      {"", kAccount, "no home folder"},
  };
  for (const auto& c : cases) {
    ReportOptions options = Options();
    options.home = c.home.string();
    options.account = c.account;
    // Each refused run points at the same unused out folder, which must still not exist
    // afterwards.
    options.out = (temp_.path() / "refused").string();
    ReportResult result;
    std::string error;
    EXPECT_FALSE(RunReport(options, result, error)) << c.home;
    EXPECT_NE(error.find(c.error_part), std::string::npos) << c.home << ": " << error;
    EXPECT_FALSE(fs::exists(temp_.path() / "refused")) << c.home;
  }
  // A home folder with one account needs no --account.
  ReportOptions options = Options();
  options.account.clear();
  ReportResult result;
  std::string error;
  ASSERT_TRUE(RunReport(options, result, error)) << error;
  EXPECT_EQ(result.account, kAccount);
}

// The program itself: exit status, the error line, and the files.
TEST_F(ReportStoreTest, ProgramWritesTheReportAndRefusesBadArguments) {
  // Expected exit status is 0 for a written report, 2 for a bad argument and 1 for a refused run.
  const std::string program = TREVIK_REPORT_PROGRAM;
  const std::string errors = (temp_.path() / "stderr.txt").string();
  const struct {
    std::string args;
    int status;
    std::string error_part;
  } cases[] = {
      {"--home '" + Home().string() + "' --out '" + Out().string() + "' --day 20261215", 0, ""},
      {"--home '" + Home().string() + "' --out '" + Out().string() + "' --day 20261315", 2,
       "trevik-report: --day needs a date as YYYYMMDD"},
      {"--home '" + (temp_.path() / "nowhere").string() + "' --out '" + Out().string() + "'", 1,
       "trevik-report: home folder not found"},
  };
  for (const auto& c : cases) {
    // Paths are single-quoted for the shell; stdout is dropped, and stderr goes to a file that is
    // read back after each run.
    const std::string command = "'" + program + "' " + c.args + " >/dev/null 2>'" + errors + "'";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw)) << command;
    EXPECT_EQ(WEXITSTATUS(raw), c.status) << command;
    // In the first case error_part is empty and find returns 0, so only the exit status is
    // checked.
    EXPECT_NE(ReadText(errors).find(c.error_part), std::string::npos) << ReadText(errors);
  }
  // These values match the first case's --day 20261215: three sets and −40 + 300 + 0 = 260.
  const std::map<std::string, std::string> json = JsonValues(ReadText(Out() / kSummaryJsonFile));
  EXPECT_EQ(json.at("trades"), "3");
  EXPECT_EQ(json.at("realized_profit"), "260");
  EXPECT_TRUE(fs::is_regular_file(Out() / kEquityPngFile));
  EXPECT_TRUE(fs::is_regular_file(Out() / kEquitySvgFile));
}

// The page as trevik-report --html writes it, rendered in headless Chromium: every section is
// in the file, the browser draws it, and the picture shows profit (red) and loss (blue).
TEST_F(ReportStoreTest, ThePageRendersInChromiumWithEverySection) {
  const std::string command = "'" + std::string(TREVIK_REPORT_PROGRAM) + "' --html --home '" +
                              Home().string() + "' --out '" + Out().string() + "' >/dev/null";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << command;
  const fs::path page = Out() / kReportHtmlFile;
  const std::string html = ReadText(page);
  for (std::string_view id : kReportPageSections) {
    EXPECT_NE(html.find("<section id=\"" + std::string(id) + "\">"), std::string::npos) << id;
  }
  EXPECT_NE(html.find("<g id=\"" + std::string(kDrawdownPaneId) + "\">"), std::string::npos);

  const std::string chromium = testing_support::FindChromium();
  // Without a Chromium binary the test stops here as skipped, after the text checks have already
  // run.
  if (chromium.empty()) {
    GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh installs it); the page "
                    "was checked as text only";
  }
  const fs::path png = temp_.path() / "page.png";
  const testing_support::PageShot shot =
      testing_support::ShootPage(chromium, page, png, 1200, 2000, temp_.path() / "browser");
  ASSERT_TRUE(shot.ok) << shot.log << "\n" << ReadText(temp_.path() / "browser" / "chromium.log");
  QImage picture(QString::fromStdString(png.string()));
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.size(), QSize(1200, 2000));
  const MarkColours marked = CountMarkColours(picture);
  // Win markers, the histogram's winning bars and the profits in the tables; the same for
  // losses.
  EXPECT_GT(marked.profit_red, 500);
  EXPECT_GT(marked.loss_blue, 500);
  std::error_code ignored;
  fs::create_directories(TREVIK_SCREENSHOT_DIR, ignored);
  fs::copy_file(png, fs::path(TREVIK_SCREENSHOT_DIR) / "report_page.png",
                fs::copy_options::overwrite_existing, ignored);
}

}  // namespace
}  // namespace trevik
