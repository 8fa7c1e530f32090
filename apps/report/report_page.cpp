/*
 * Builds the whole report page as one HTML string, escaping every piece of text with EscapeHtml.
 * ReportPageHtml writes the head and the inline style, then six sections in kReportPageSections
 * order. Each section is filled by a helper: key-figure cards, an SVG equity chart with a drawdown
 * pane beneath, day and month tables, an SVG histogram of results, and the trade list. The charts
 * draw on an SvgCanvas through a PlotFrame, which maps times or bin indexes to x and values to y,
 * with grid lines at the ticks of a rounded ValueAxis. Each helper that reads trades returns the
 * same "No closed sets." paragraph when it has nothing to show.
 */
#include "apps/report/report_page.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "apps/report/chart_scales.h"
#include "apps/report/svg_canvas.h"
#include "base/formatting.h"

namespace trevik {

namespace {

// These mark an open end of the day range; ScopeText compares the scope's days with them to choose
// its wording.
constexpr std::string_view kNoLowerBound = "00000000";
constexpr std::string_view kNoUpperBound = "99999999";

// Profit is red and loss is blue, as on the trading window.
constexpr const char* kProfitColor = "#d02020";
constexpr const char* kLossColor = "#2040c0";
constexpr const char* kFlatColor = "#808080";
constexpr const char* kGridColor = "#dddddd";
constexpr const char* kCurveColor = "#202020";

// Every chart is this wide. The plot area is what remains after the kChartLeft margin, which holds
// the value labels, and kChartRight: 1060 - 100 - 45 = 915.
constexpr double kChartWidth = 1060.0;
constexpr double kChartLeft = 100.0;
constexpr double kChartRight = 45.0;
// Half the height and half the width of a trade marker's triangle; a flat trade gets a square
// whose side is this full size.
constexpr double kMarkerSize = 4.5;

// This is the page's only styling. The profit and loss classes repeat kProfitColor and kLossColor,
// so a change to one must also be made to the other.
constexpr const char* kStyle = R"(
body { font-family: sans-serif; margin: 24px auto; max-width: 1100px; color: #222; }
h1 { font-size: 22px; margin-bottom: 4px; }
h2 { font-size: 17px; margin: 28px 0 8px; border-bottom: 1px solid #ccc; padding-bottom: 4px; }
.scope { color: #555; margin-top: 0; }
.cards { display: grid; grid-template-columns: repeat(5, 1fr); gap: 8px; }
.card { border: 1px solid #ddd; border-radius: 4px; padding: 8px 10px; }
.card .label { font-size: 12px; color: #666; }
.card .value { font-size: 18px; font-variant-numeric: tabular-nums; margin-top: 2px; }
table { border-collapse: collapse; font-size: 13px; font-variant-numeric: tabular-nums; }
th, td { border: 1px solid #ddd; padding: 3px 8px; }
th { background: #f2f2f2; }
td.num { text-align: right; }
.profit { color: #d02020; }
.loss { color: #2040c0; }
.empty { color: #777; font-style: italic; }
)";

// Turns YYYYMMDD into YYYY-MM-DD and YYYYMM into YYYY-MM; any other length, the empty string
// included, comes back unchanged.
std::string DayText(std::string_view day) {
  if (day.size() == 8) {
    return std::string(day.substr(0, 4)) + "-" + std::string(day.substr(4, 2)) + "-" +
           std::string(day.substr(6, 2));
  }
  if (day.size() == 6) {
    return std::string(day.substr(0, 4)) + "-" + std::string(day.substr(4, 2));
  }
  return std::string(day);
}

// Gives the CSS class for a value's sign. Zero, and NaN, get an empty class, so that text keeps
// the default color.
const char* SignClass(double value) {
  if (value > 0.0) {
    return "profit";
  }
  return value < 0.0 ? "loss" : "";
}

// A background tint whose strength follows the size of the value against the largest one.
std::string Tint(double value, double largest) {
  // Gives no tint for a zero value or when no value is nonzero, which also keeps the division
  // below from dividing by zero.
  if (value == 0.0 || largest <= 0.0) {
    return "";
  }
  // Alpha runs from 0.08 up to 0.50 at the largest value: a net of 100 against a largest of 200
  // gives 0.08 + 0.42 * 0.5 = 0.29.
  const double strength = 0.08 + 0.42 * std::min(1.0, std::fabs(value) / largest);
  // Red for a positive value and blue for a negative one, matching the profit and loss text
  // classes.
  const char* rgb = value > 0.0 ? "208,32,32" : "32,64,192";
  return " style=\"background: rgba(" + std::string(rgb) + "," + FormatDecimals(strength, 2) +
         ")\"";
}

// A price with as few decimals as it needs (at most four) and thousands separators.
std::string PriceText(double price) {
  // Formats with four decimals, then drops trailing zeros and a bare point: 1234.5000 becomes
  // 1234.5, and 1234.0000 becomes 1234 before separators are added.
  std::string text = FormatDecimals(price, 4);
  while (text.back() == '0') {
    text.pop_back();
  }
  if (text.back() == '.') {
    text.pop_back();
  }
  AddThousandsSeparators(text);
  return text;
}

// A right-aligned money cell colored by sign; used for profit and net, while fees are written
// without this coloring.
std::string MoneyCell(double value) {
  return std::string("<td class=\"num ") + SignClass(value) + "\">" + MoneyText(value) + "</td>";
}

// Both label and value are escaped. sign_class is inserted as it is, so it must be one of
// SignClass's results or empty.
std::string Card(std::string_view label, const std::string& value, const char* sign_class = "") {
  return "<div class=\"card\"><div class=\"label\">" + EscapeHtml(label) +
         "</div><div class=\"value " + sign_class + "\">" + EscapeHtml(value) + "</div></div>\n";
}

std::string KeyFigures(const ReportFigures& figures) {
  // Win rate is a percentage with one decimal, or a dash when there are no trades, so zero is
  // never divided by; 3 wins of 4 trades give 75.0 %.
  const std::string win_rate = figures.trades > 0
                                   ? FormatDecimals(100.0 * figures.wins / figures.trades, 1) + " %"
                                   : "\u2014";
  // Without a profit factor, the card shows a dash marked "no loss" instead of a number.
  const std::string profit_factor =
      figures.has_profit_factor ? FormatDecimals(figures.profit_factor, 2) : "\u2014 (no loss)";
  std::string html = "<div class=\"cards\">\n";
  html +=
      Card("Net profit (after fees)", MoneyText(figures.net_profit), SignClass(figures.net_profit));
  html += Card("Realized profit (before fees)", MoneyText(figures.realized_profit),
               SignClass(figures.realized_profit));
  // Fees and max drawdown get no sign class, so they keep the default color whatever their sign.
  html += Card("Fees", MoneyText(figures.fees));
  html += Card("Profit per trading day", MoneyText(figures.profit_per_day),
               SignClass(figures.profit_per_day));
  html += Card("Max drawdown", MoneyText(figures.max_drawdown));
  html += Card("Closed sets", std::to_string(figures.trades));
  html += Card("Won / lost", std::to_string(figures.wins) + " / " + std::to_string(figures.losses));
  html += Card("Win rate", win_rate);
  html += Card("Profit factor", profit_factor);
  html += Card("Largest loss", MoneyText(figures.largest_loss), SignClass(figures.largest_loss));
  html += "</div>\n";
  return html;
}

// Marks a trade's point: an upward red triangle for profit, a downward blue triangle for loss, and
// a grey square centred on the point for zero.
void Marker(SvgCanvas& canvas, double x, double y, double profit) {
  const double m = kMarkerSize;
  if (profit > 0.0) {
    canvas.Polygon({{x, y - m}, {x - m, y + m}, {x + m, y + m}}, kProfitColor);
  } else if (profit < 0.0) {
    canvas.Polygon({{x, y + m}, {x - m, y - m}, {x + m, y - m}}, kLossColor);
  } else {
    canvas.Rect(x - m / 2, y - m / 2, m, m, kFlatColor);
  }
}

// Draws a horizontal grid line at each value tick across the frame, with its money label
// right-aligned 8 left of the plot. The 4 added to y lowers the 11-size text toward the line's
// middle.
void ValueGrid(SvgCanvas& canvas, const PlotFrame& frame, const ValueAxis& axis) {
  for (double tick : axis.ticks) {
    const double y = frame.Y(tick);
    canvas.Line(frame.left, y, frame.Right(), y, kGridColor);
    canvas.Text(frame.left - 8.0, y + 4.0, MoneyText(tick), SvgCanvas::Anchor::kEnd, 11.0);
  }
}

// Draws vertical grid lines only; the time labels are drawn once, under the drawdown pane, and
// both panes share them.
void TimeGrid(SvgCanvas& canvas, const PlotFrame& frame, const std::vector<TimeTick>& ticks) {
  for (const TimeTick& tick : ticks) {
    const double x = frame.X(tick.seconds);
    canvas.Line(x, frame.top, x, frame.Bottom(), kGridColor);
  }
}

// A line that holds each value until the next point's time, then steps.
SvgCanvas::Points StepPoints(const PlotFrame& frame, std::span<const TimedValue> points) {
  SvgCanvas::Points line;
  // Each point after the first adds two vertices, one at its x with the previous value and one
  // with its own. Points (t0, 10) and (t1, 30) therefore give (t0, 10), (t1, 10), (t1, 30): flat,
  // then a vertical step.
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double x = frame.X(points[i].seconds);
    if (i > 0) {
      line.emplace_back(x, frame.Y(points[i - 1].value));
    }
    line.emplace_back(x, frame.Y(points[i].value));
  }
  return line;
}

// Draws running closed-trade equity in a pane 280 high, with its drawdown in a pane 100 high
// beneath; both use the same time span and time ticks.
std::string EquityChart(std::span<const ClosedTrade> trades) {
  const std::vector<TimedValue> equity = EquityOverTime(trades);
  if (equity.empty()) {
    return "<p class=\"empty\">No closed sets.</p>\n";
  }
  // Drawdown is computed on the plain values, then put back on the equity's times so both panes
  // share x positions. This needs DrawdownCurve to return one value per input.
  std::vector<double> values;
  for (const TimedValue& point : equity) {
    values.push_back(point.value);
  }
  const std::vector<double> drawdown_values = DrawdownCurve(values);
  std::vector<TimedValue> drawdown = equity;
  for (std::size_t i = 0; i < drawdown.size(); ++i) {
    drawdown[i].value = drawdown_values[i];
  }
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  // The axis always includes zero, so the dashed zero line stays inside the pane even when equity
  // never crosses it.
  const ValueAxis equity_axis = RoundValueAxis(std::min(0.0, *low), std::max(0.0, *high), 6);
  const double deepest = *std::min_element(drawdown_values.begin(), drawdown_values.end());
  // The drawdown axis runs from the deepest drawdown up to zero.
  const ValueAxis drawdown_axis = RoundValueAxis(deepest, 0.0, 3);
  const std::int64_t first = equity.front().seconds;
  const std::int64_t last = equity.back().seconds;
  const double plot_width = kChartWidth - kChartLeft - kChartRight;
  const PlotFrame equity_frame{kChartLeft, 20.0, plot_width,        280.0,
                               first,      last, equity_axis.Low(), equity_axis.High()};
  const PlotFrame drawdown_frame{kChartLeft, 330.0, plot_width,          100.0,
                                 first,      last,  drawdown_axis.Low(), drawdown_axis.High()};
  const std::vector<TimeTick> time_ticks = TimeAxisTicks(first, last, 9);

  SvgCanvas canvas(kChartWidth, 470.0, "Closed-trade equity over time and its drawdown");
  canvas.BeginGroup("equity-pane");
  ValueGrid(canvas, equity_frame, equity_axis);
  TimeGrid(canvas, equity_frame, time_ticks);
  canvas.Line(equity_frame.left, equity_frame.Y(0.0), equity_frame.Right(), equity_frame.Y(0.0),
              "#555", 1.0, true);
  canvas.Rect(equity_frame.left, equity_frame.top, equity_frame.width, equity_frame.height, "none",
              "#333");
  canvas.Polyline(StepPoints(equity_frame, equity), kCurveColor, 1.8);
  // Marker i sits on equity point i + 1, so equity must hold one leading point before the first
  // trade and then one point per trade.
  for (std::size_t i = 0; i < trades.size(); ++i) {
    Marker(canvas, equity_frame.X(equity[i + 1].seconds), equity_frame.Y(equity[i + 1].value),
           trades[i].profit);
  }
  canvas.Text(equity_frame.left + 6.0, equity_frame.top + 14.0, "equity (closed sets)",
              SvgCanvas::Anchor::kStart, 12.0, "#555");
  canvas.EndGroup();

  // The drawdown group carries the id the header publishes, so the pane can be found in the page.
  canvas.BeginGroup(kDrawdownPaneId);
  ValueGrid(canvas, drawdown_frame, drawdown_axis);
  TimeGrid(canvas, drawdown_frame, time_ticks);
  SvgCanvas::Points area = StepPoints(drawdown_frame, drawdown);
  // Closing the step line down to zero at the last time and then at the first time turns it into a
  // filled area between the curve and zero.
  area.emplace_back(drawdown_frame.X(last), drawdown_frame.Y(0.0));
  area.emplace_back(drawdown_frame.X(first), drawdown_frame.Y(0.0));
  canvas.Polygon(area, "rgba(32,64,192,0.35)");
  // The curve is stroked again over the translucent fill so its outline stays sharp.
  canvas.Polyline(StepPoints(drawdown_frame, drawdown), kLossColor, 1.2);
  canvas.Rect(drawdown_frame.left, drawdown_frame.top, drawdown_frame.width, drawdown_frame.height,
              "none", "#333");
  canvas.Text(drawdown_frame.left + 6.0, drawdown_frame.top + 14.0, "drawdown",
              SvgCanvas::Anchor::kStart, 12.0, "#555");
  // Time labels go only under the drawdown pane, at 430 + 18 = 448, which is still inside the
  // 470-high canvas.
  for (const TimeTick& tick : time_ticks) {
    canvas.Text(drawdown_frame.X(tick.seconds), drawdown_frame.Bottom() + 18.0, tick.label,
                SvgCanvas::Anchor::kMiddle, 11.0);
  }
  canvas.EndGroup();
  return canvas.Markup();
}

// Builds a table of results per day or per month. Each net cell is tinted against the largest
// absolute net, so the period with the biggest result gets the strongest color.
std::string PeriodTable(std::span<const ClosedTrade> trades, Period period) {
  const std::vector<PeriodResult> results = ProfitByPeriod(trades, period);
  if (results.empty()) {
    return "<p class=\"empty\">No closed sets.</p>\n";
  }
  // Starts at zero, so a table whose nets are all zero has a largest of zero and Tint adds no
  // color.
  double largest = 0.0;
  for (const PeriodResult& result : results) {
    largest = std::max(largest, std::fabs(result.net));
  }
  std::string html = std::string("<table>\n<tr><th>") + (period == Period::kDay ? "Day" : "Month") +
                     "</th><th>Sets</th><th>Won</th><th>Lost</th><th>Profit</th><th>Fees</th>"
                     "<th>Net</th></tr>\n";
  for (const PeriodResult& result : results) {
    // DayText formats the period key, eight digits for a day or six for a month, before it is
    // escaped.
    html += "<tr><td>" + EscapeHtml(DayText(result.period)) + "</td><td class=\"num\">" +
            std::to_string(result.trades) + "</td><td class=\"num\">" +
            std::to_string(result.wins) + "</td><td class=\"num\">" +
            std::to_string(result.losses) + "</td>" + MoneyCell(result.profit) +
            "<td class=\"num\">" + MoneyText(result.fees) + "</td><td class=\"num\"" +
            Tint(result.net, largest) + ">" + MoneyText(result.net) + "</td></tr>\n";
  }
  html += "</table>\n";
  return html;
}

// Draws a histogram of trade results in 12 bins. The x axis uses bin indexes as its "time", so bin
// i spans frame.X(i) to frame.X(i + 1).
std::string DistributionChart(std::span<const ClosedTrade> trades) {
  const ResultHistogram histogram = HistogramOfResults(trades, 12);
  if (histogram.counts.empty()) {
    return "<p class=\"empty\">No closed sets.</p>\n";
  }
  const int most = *std::max_element(histogram.counts.begin(), histogram.counts.end());
  // When rounding yields a step below one, the ticks become every whole count from zero to the
  // largest: a largest count of 2 gives ticks 0, 1 and 2.
  ValueAxis count_axis = RoundValueAxis(0.0, most, 4);
  if (count_axis.step < 1.0) {
    count_axis.step = 1.0;
    count_axis.ticks.clear();
    for (int i = 0; i <= most; ++i) {
      count_axis.ticks.push_back(i);
    }
  }
  const double bins = static_cast<double>(histogram.counts.size());
  const PlotFrame frame{kChartLeft,
                        20.0,
                        kChartWidth - kChartLeft - kChartRight,
                        200.0,
                        0,
                        static_cast<std::int64_t>(histogram.counts.size()),
                        count_axis.Low(),
                        count_axis.High()};
  SvgCanvas canvas(kChartWidth, 260.0, "Number of closed sets by result");
  for (double tick : count_axis.ticks) {
    const double y = frame.Y(tick);
    canvas.Line(frame.left, y, frame.Right(), y, kGridColor);
    canvas.Text(frame.left - 8.0, y + 4.0, FormatDecimals(tick, 0), SvgCanvas::Anchor::kEnd, 11.0);
  }
  const double bar_width = frame.width / bins;
  for (std::size_t i = 0; i < histogram.counts.size(); ++i) {
    const double edge = histogram.first_edge + histogram.width * static_cast<double>(i);
    const double x = frame.X(static_cast<std::int64_t>(i));
    // Empty bins get no bar and no label. A bar is inset 2 on each side and colored by its lower
    // edge, so a bin starting at zero counts as profit.
    if (histogram.counts[i] > 0) {
      const double top = frame.Y(histogram.counts[i]);
      canvas.Rect(x + 2.0, top, bar_width - 4.0, frame.Bottom() - top,
                  edge >= 0.0 ? kProfitColor : kLossColor);
      canvas.Text(x + bar_width / 2.0, top - 4.0, std::to_string(histogram.counts[i]),
                  SvgCanvas::Anchor::kMiddle, 11.0);
    }
  }
  // There is one more edge label than there are bins, one at each boundary.
  for (std::size_t i = 0; i <= histogram.counts.size(); ++i) {
    const double edge = histogram.first_edge + histogram.width * static_cast<double>(i);
    // The comparison replaces a negative zero edge with positive zero before formatting.
    canvas.Text(frame.X(static_cast<std::int64_t>(i)), frame.Bottom() + 16.0,
                MoneyText(edge == 0.0 ? 0.0 : edge), SvgCanvas::Anchor::kMiddle, 11.0);
  }
  canvas.Rect(frame.left, frame.top, frame.width, frame.height, "none", "#333");
  canvas.Text(frame.left + frame.width / 2.0, frame.Bottom() + 36.0,
              "result of a set (stored profit, before fees)", SvgCanvas::Anchor::kMiddle, 12.0,
              "#555");
  return canvas.Markup();
}

// Lists every trade in the given order, numbered from 1; net is profit minus fee.
std::string TradeTable(std::span<const ClosedTrade> trades) {
  if (trades.empty()) {
    return "<p class=\"empty\">No closed sets.</p>\n";
  }
  std::string html =
      "<table>\n<tr><th>#</th><th>Item</th><th>Side</th><th>Volume</th><th>Entry time</th>"
      "<th>Exit time</th><th>Entry price</th><th>Exit price</th><th>Profit</th><th>Fee</th>"
      "<th>Net</th></tr>\n";
  int number = 0;
  for (const ClosedTrade& trade : trades) {
    ++number;
    // A side of 2 reads buy and 1 reads sell; any other value shows a question mark.
    const char* side = trade.side == 2 ? "buy" : (trade.side == 1 ? "sell" : "?");
    html += "<tr><td class=\"num\">" + std::to_string(number) + "</td><td>" +
            EscapeHtml(trade.code) + "</td><td>" + side + "</td><td class=\"num\">" +
            std::to_string(trade.volume) + "</td><td>" + EscapeHtml(ClockText(trade.in_time)) +
            "</td><td>" + EscapeHtml(ClockText(trade.out_time)) + "</td><td class=\"num\">" +
            PriceText(trade.in_price) + "</td><td class=\"num\">" + PriceText(trade.out_price) +
            "</td>" + MoneyCell(trade.profit) + "<td class=\"num\">" + MoneyText(trade.fee) +
            "</td>" + MoneyCell(trade.profit - trade.fee) + "</tr>\n";
  }
  html += "</table>\n";
  return html;
}

// Wraps a body in a section with the given id. The id is not escaped; ReportPageHtml passes only
// the fixed ids of kReportPageSections.
std::string Section(std::string_view id, std::string_view heading, const std::string& body) {
  return "<section id=\"" + std::string(id) + "\">\n<h2>" + EscapeHtml(heading) + "</h2>\n" + body +
         "</section>\n";
}

}  // namespace

// The checks run in order: both ends open, then a single day, then one open end, then a closed
// range. A range whose two days are equal therefore reads as one day.
std::string ScopeText(const ReportScope& scope) {
  const bool open_start = scope.first_day == kNoLowerBound;
  const bool open_end = scope.last_day == kNoUpperBound;
  if (open_start && open_end) {
    return "all closed sets";
  }
  if (scope.first_day == scope.last_day) {
    return "sets closed on " + DayText(scope.first_day);
  }
  if (open_start) {
    return "sets closed up to " + DayText(scope.last_day);
  }
  if (open_end) {
    return "sets closed from " + DayText(scope.first_day);
  }
  return "sets closed " + DayText(scope.first_day) + " to " + DayText(scope.last_day);
}

// The account is escaped once and used in both the title and the heading. The figures feed the
// cards and the count in the scope line, while the sections draw from trades, so both must come
// from the same selection for the page to agree with itself.
std::string ReportPageHtml(const ReportScope& scope, std::span<const ClosedTrade> trades,
                           const ReportFigures& figures) {
  const std::string account = EscapeHtml(scope.account);
  std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  html += "<title>trevik report, account " + account + "</title>\n";
  html += "<style>" + std::string(kStyle) + "</style>\n</head>\n<body>\n";
  html += "<h1>Closed-trade report, account " + account + "</h1>\n";
  html += "<p class=\"scope\">" + EscapeHtml(ScopeText(scope)) + "; " +
          std::to_string(figures.trades) +
          " sets. Money in dollars; a set's profit is the stored profit before fees.</p>\n";
  html += Section(kReportPageSections[0], "Key figures", KeyFigures(figures));
  html += Section(kReportPageSections[1], "Equity over time", EquityChart(trades));
  html += Section(kReportPageSections[2], "Profit by day", PeriodTable(trades, Period::kDay));
  html += Section(kReportPageSections[3], "Profit by month", PeriodTable(trades, Period::kMonth));
  html +=
      Section(kReportPageSections[4], "Distribution of trade results", DistributionChart(trades));
  html += Section(kReportPageSections[5], "Trades", TradeTable(trades));
  html += "</body>\n</html>\n";
  return html;
}

}  // namespace trevik
