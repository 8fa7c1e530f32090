/*
 * Checks the HTML report page that ReportPageHtml builds from a scope, closed trades and their
 * ComputeFigures result, along with ScopeText and EscapeHtml. The helpers build three fixed
 * trades, count substrings and cut out the text of one section, so each test can assert on a
 * single section. The tests cover section order, a page that loads nothing from outside, figures
 * and tables worked out by hand, the empty case, and escaping of item codes and the account.
 */
#include "apps/report/report_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/report/report_figures.h"
#include "apps/report/svg_canvas.h"

namespace trevik {
namespace {

// Every trade built here has volume 2 and a fee of 9.96, so a trade's net is its profit less 9.96.
ClosedTrade Set(const char* code, const char* in_time, const char* out_time, int side,
                double in_price, double out_price, double profit) {
  ClosedTrade trade;
  trade.code = code;
  trade.in_time = in_time;
  trade.out_time = out_time;
  trade.side = side;
  trade.volume = 2;
  trade.in_price = in_price;
  trade.out_price = out_price;
  trade.profit = profit;
  trade.fee = 9.96;
  return trade;
}

std::vector<ClosedTrade> ThreeSets() {
  // The third code holds < and &, which the trades table must show escaped; the second trade exits
  // after midnight, so the exits fall on two days.
  return {Set("NQZ26", "20261130223000", "20261130224500", 2, 15000.0, 15010.25, 410.0),
          Set("NQZ26", "20261130225000", "20261201001000", 1, 15012.5, 15020.0, -5465.0),
          Set("N<Z&26", "20261201223000", "20261201230000", 2, 15050.0, 15050.0, 0.0)};
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  // Searching again from at + 1 counts overlapping matches, so "aa" is found twice in "aaa".
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// The text of one section of the page.
std::string SectionText(const std::string& html, std::string_view id) {
  const std::size_t start = html.find("<section id=\"" + std::string(id) + "\">");
  if (start == std::string::npos) {
    return "";
  }
  // The text runs from the opening tag up to the first closing tag after it. If no closing tag
  // follows, find returns npos and substr takes the rest of the page.
  return html.substr(start, html.find("</section>", start) - start);
}

TEST(ReportPage, EverySectionInOrderAndNothingFetched) {
  const std::vector<ClosedTrade> sets = ThreeSets();
  const std::string html =
      ReportPageHtml(ReportScope{"5550-01", "00000000", "99999999"}, sets, ComputeFigures(sets));
  std::size_t previous = 0;
  for (std::string_view id : kReportPageSections) {
    const std::size_t at = html.find("<section id=\"" + std::string(id) + "\">");
    ASSERT_NE(at, std::string::npos) << id;
    // Each section must start after the one before it, in the order of kReportPageSections.
    EXPECT_GT(at, previous) << id;
    previous = at;
  }
  EXPECT_NE(SectionText(html, "equity").find("<g id=\"drawdown\">"), std::string::npos);
  // Self-contained: no address, no script, no outside file of any kind.
  for (const char* outside : {"http", "<script", "src=", "href=", "url(", "@import"}) {
    EXPECT_EQ(html.find(outside), std::string::npos) << outside;
  }
  EXPECT_EQ(Count(html, "<section"), Count(html, "</section>"));
  EXPECT_EQ(Count(html, "<svg"), 2u);
  EXPECT_EQ(Count(html, "<table"), Count(html, "</table>"));
}

TEST(ReportPage, FiguresTablesAndTradesShowTheSets) {
  const std::vector<ClosedTrade> sets = ThreeSets();
  const std::string html =
      ReportPageHtml(ReportScope{"5550-01", "20261130", "20261201"}, sets, ComputeFigures(sets));
  EXPECT_NE(html.find("sets closed 2026-11-30 to 2026-12-01"), std::string::npos);
  const std::string figures = SectionText(html, "key-figures");
  // 410 - 5465 + 0, less three fees of 9.96.
  EXPECT_NE(figures.find("\u2212$5,084.88"), std::string::npos) << figures;
  EXPECT_NE(figures.find("\u2212$5,055.00"), std::string::npos) << figures;

  const std::string days = SectionText(html, "profit-by-day");
  EXPECT_EQ(Count(days, "<tr>"), 3u);  // header and two days
  EXPECT_NE(days.find("<td>2026-11-30</td>"), std::string::npos);
  EXPECT_NE(days.find("<td>2026-12-01</td>"), std::string::npos);
  // A day's net is tinted red for a profit and blue for a loss.
  EXPECT_NE(days.find("rgba(208,32,32,0.11)\">$400.04"), std::string::npos) << days;
  EXPECT_NE(days.find("rgba(32,64,192,0.50)\">\u2212$5,484.92"), std::string::npos) << days;
  const std::string months = SectionText(html, "profit-by-month");
  // The header row plus November and December, because the trades span two months.
  EXPECT_EQ(Count(months, "<tr>"), 3u);
  EXPECT_NE(months.find("<td>2026-12</td>"), std::string::npos);

  const std::string trades = SectionText(html, "trades");
  EXPECT_EQ(Count(trades, "<tr>"), 4u);
  // Times print as YYYY-MM-DD HH:MM:SS; this row shows a trade entered on one day and exited on
  // the next.
  EXPECT_NE(trades.find("<td>2026-11-30 22:50:00</td><td>2026-12-01 00:10:00</td>"),
            std::string::npos);
  EXPECT_NE(trades.find("<td>sell</td>"), std::string::npos);
  EXPECT_NE(trades.find(">15,010.25<"), std::string::npos);
  // Prices drop trailing zeros: 15012.5 shows one decimal, while 15010.25 keeps two.
  EXPECT_NE(trades.find(">15,012.5<"), std::string::npos);
  EXPECT_NE(trades.find("class=\"num loss\">\u2212$5,465.00<"), std::string::npos);
  // Item codes are text, never markup.
  EXPECT_NE(trades.find("<td>N&lt;Z&amp;26</td>"), std::string::npos);
  // Beyond the trades table, the raw code must appear nowhere on the page.
  EXPECT_EQ(html.find("N<Z"), std::string::npos);

  const std::string distribution = SectionText(html, "distribution");
  // These are the labels the histogram is expected to show for these three profits.
  EXPECT_NE(distribution.find(">\u2212$5,500.00<"), std::string::npos) << distribution;
  EXPECT_NE(distribution.find(">$500.00<"), std::string::npos) << distribution;
}

TEST(ReportPage, WithoutSetsEverySectionSaysSo) {
  const std::string html =
      ReportPageHtml(ReportScope{"5550-01", "20261215", "20261215"}, {}, ComputeFigures({}));
  EXPECT_NE(html.find("sets closed on 2026-12-15"), std::string::npos);
  for (std::string_view id :
       {"equity", "profit-by-day", "profit-by-month", "distribution", "trades"}) {
    EXPECT_NE(SectionText(html, id).find("No closed sets."), std::string::npos) << id;
  }
  // With no trades the key figures still print money, as $0.00.
  EXPECT_NE(SectionText(html, "key-figures").find("$0.00"), std::string::npos);
}

TEST(ReportPage, ScopeTextsAndEscaping) {
  const struct {
    const char* first;
    const char* last;
    const char* text;
  } cases[] = {
      {"00000000", "99999999", "all closed sets"},
      {"20261215", "20261215", "sets closed on 2026-12-15"},
      {"20261201", "99999999", "sets closed from 2026-12-01"},
      {"00000000", "20261231", "sets closed up to 2026-12-31"},
      {"20261201", "20261231", "sets closed 2026-12-01 to 2026-12-31"},
  };
  for (const auto& c : cases) {
    // The account does not affect ScopeText; only the two days choose the wording, and 00000000 or
    // 99999999 at either end leaves that end open.
    EXPECT_EQ(ScopeText(ReportScope{"1", c.first, c.last}), c.text);
  }
  // All five characters are escaped: < > & " and '.
  EXPECT_EQ(EscapeHtml("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c&#39;");
  const std::string html =
      ReportPageHtml(ReportScope{"<i>1</i>", "00000000", "99999999"}, {}, ComputeFigures({}));
  EXPECT_EQ(html.find("<i>"), std::string::npos);
  EXPECT_NE(html.find("account &lt;i&gt;1&lt;/i&gt;"), std::string::npos);
}

}  // namespace
}  // namespace trevik
