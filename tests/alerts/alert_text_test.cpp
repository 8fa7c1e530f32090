#include "alerts/alert_text.h"

#include <gtest/gtest.h>

#include <string>

namespace trevik {
namespace {

TEST(AlertTextTest, JsonStringsEscapeWhatJsonNeedsAndKeepKorean) {
  struct Case {
    std::string text;
    std::string json;
  };
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"a \"quote\" and \\", "\"a \\\"quote\\\" and \\\\\""},
      {"line\nnext\ttab\r", "\"line\\nnext\\ttab\\r\""},
      {std::string("nul\x01", 4), "\"nul\\u0001\""},
      {"청산가능한 잔고가 없습니다.", "\"청산가능한 잔고가 없습니다.\""},
      // A byte that starts no UTF-8 sequence, and a sequence cut short.
      {"bad\xff", "\"bad\\ufffd\""},
      {"cut\xea\xb0", "\"cut\\ufffd\\ufffd\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JsonString(c.text), c.json) << c.text;
  }
}

TEST(AlertTextTest, AFillAndAClosedSetCarryTheirFigures) {
  const FillReport entry{true, 2, 1, 1, "12000.00", 0.0, "NQZ20", "20201201092000"};
  const Alert fill = FillAlert(entry);
  EXPECT_EQ(fill.kind, AlertKind::kFill);
  EXPECT_EQ(WebhookJson(fill, "trevik-headless"),
            "{\"event\":\"entry_filled\",\"program\":\"trevik-headless\",\"time\":"
            "\"20201201092000\",\"text\":\"[NQZ20] 1차 진입체결: 매수 1계약 12000.00, 세트손익 "
            "0.00$\",\"item\":\"NQZ20\",\"set_number\":1,\"side\":\"buy\",\"quantity\":1,"
            "\"price\":12000.00,\"set_profit\":0.00}");

  const FillReport exit{false, 1, 1, 1, "12010.00", 200.0, "NQZ20", "20201201094000"};
  EXPECT_NE(WebhookJson(FillAlert(exit), "t").find("\"event\":\"exit_filled\""), std::string::npos);
  EXPECT_NE(WebhookJson(FillAlert(exit), "t").find("\"side\":\"sell\""), std::string::npos);

  const SetClosedReport closed{1,    2,       1, "12000.00", "12010.00",      200.0,
                               4.98, -123456, 3, "NQZ20",    "20201201094000"};
  const std::string json = WebhookJson(SetClosedAlert(closed), "trevik");
  for (const char* part :
       {"\"event\":\"set_closed\"", "\"entry_price\":12000.00", "\"exit_price\":12010.00",
        "\"profit\":200.00", "\"fees\":4.98", "\"day_result_won\":-123456", "\"closed_today\":3",
        "당일손익 -123456원"}) {
    EXPECT_NE(json.find(part), std::string::npos) << part << " in " << json;
  }
}

TEST(AlertTextTest, APriceThatIsNoNumberIsSentAsText) {
  const FillReport odd{true, 2, 1, 1, "1'2", 0.0, "X", ""};
  EXPECT_NE(WebhookJson(FillAlert(odd), "t").find("\"price\":\"1'2\""), std::string::npos);
}

TEST(AlertTextTest, TheChatFormHasOnlyTheChatAndTheText) {
  const Alert alert = MessageBoxAlert("진입 주문이 거부되었습니다.", "20201201100000");
  EXPECT_EQ(ChatJson(alert, "trevik", "-100123"),
            "{\"chat_id\":\"-100123\",\"text\":\"[trevik] 진입 주문이 거부되었습니다.\"}");
}

TEST(AlertTextTest, EveryKindHasAName) {
  for (std::size_t i = 0; i < kAlertKindCount; ++i) {
    const auto kind = static_cast<AlertKind>(i);
    AlertKind back{};
    ASSERT_TRUE(AlertKindOfName(AlertKindName(kind), back)) << i;
    EXPECT_EQ(back, kind);
  }
  AlertKind none{};
  EXPECT_FALSE(AlertKindOfName("fills", none));
}

}  // namespace
}  // namespace trevik
