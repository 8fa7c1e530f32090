/*
 * Appends one SVG element at a time to body_ and wraps body_ in the svg element only when Markup
 * is called, so Markup can be called repeatedly and shows all drawing done so far. Every number
 * passes through Number with one decimal. Every color, id and text passes through EscapeHtml, and
 * the label is escaped once, in the constructor.
 */
#include "apps/report/svg_canvas.h"

#include "base/formatting.h"

namespace trevik {

namespace {

// Writes every number with one decimal, so 12.34 becomes 12.3 and positions are kept to a tenth of
// a unit.
std::string Number(double value) {
  return FormatDecimals(value, 1);
}

// kStart, and any value outside the enum, fall through to "start".
const char* AnchorName(SvgCanvas::Anchor anchor) {
  switch (anchor) {
    case SvgCanvas::Anchor::kMiddle:
      return "middle";
    case SvgCanvas::Anchor::kEnd:
      return "end";
    case SvgCanvas::Anchor::kStart:
      break;
  }
  return "start";
}

}  // namespace

SvgCanvas::SvgCanvas(double width, double height, std::string_view label)
    : width_(width), height_(height), label_(EscapeHtml(label)) {}

void SvgCanvas::Line(double x1, double y1, double x2, double y2, std::string_view stroke,
                     double stroke_width, bool dashed) {
  // A dashed line gets a pattern of 4 units on and 3 off; other lines are solid.
  body_ += "<line x1=\"" + Number(x1) + "\" y1=\"" + Number(y1) + "\" x2=\"" + Number(x2) +
           "\" y2=\"" + Number(y2) + "\" stroke=\"" + EscapeHtml(stroke) + "\" stroke-width=\"" +
           Number(stroke_width) + "\"" + (dashed ? " stroke-dasharray=\"4 3\"" : "") + "/>\n";
}

void SvgCanvas::Rect(double x, double y, double width, double height, std::string_view fill,
                     std::string_view stroke) {
  body_ += "<rect x=\"" + Number(x) + "\" y=\"" + Number(y) + "\" width=\"" + Number(width) +
           "\" height=\"" + Number(height) + "\" fill=\"" + EscapeHtml(fill) + "\" stroke=\"" +
           EscapeHtml(stroke) + "\"/>\n";
}

void SvgCanvas::Polyline(const Points& points, std::string_view stroke, double stroke_width) {
  body_ += "<polyline fill=\"none\" stroke=\"" + EscapeHtml(stroke) + "\" stroke-width=\"" +
           Number(stroke_width) + "\" points=\"" + PointList(points) + "\"/>\n";
}

void SvgCanvas::Polygon(const Points& points, std::string_view fill, std::string_view stroke) {
  body_ += "<polygon fill=\"" + EscapeHtml(fill) + "\" stroke=\"" + EscapeHtml(stroke) +
           "\" points=\"" + PointList(points) + "\"/>\n";
}

void SvgCanvas::Text(double x, double y, std::string_view text, Anchor anchor, double size,
                     std::string_view fill) {
  body_ += "<text x=\"" + Number(x) + "\" y=\"" + Number(y) + "\" text-anchor=\"" +
           AnchorName(anchor) + "\" font-size=\"" + Number(size) + "\" fill=\"" + EscapeHtml(fill) +
           "\">" + EscapeHtml(text) + "</text>\n";
}

void SvgCanvas::BeginGroup(std::string_view id) {
  body_ += "<g id=\"" + EscapeHtml(id) + "\">\n";
}

void SvgCanvas::EndGroup() {
  body_ += "</g>\n";
}

// The viewBox and the size use the same numbers, so one user unit is one pixel.
std::string SvgCanvas::Markup() const {
  return "<svg viewBox=\"0 0 " + Number(width_) + " " + Number(height_) + "\" width=\"" +
         Number(width_) + "\" height=\"" + Number(height_) + "\" role=\"img\" aria-label=\"" +
         label_ + "\" font-family=\"sans-serif\">\n" + body_ + "</svg>\n";
}

// Writes each pair as x,y and separates pairs with single spaces; an empty list gives an empty
// points attribute.
std::string SvgCanvas::PointList(const Points& points) {
  std::string list;
  for (const auto& [x, y] : points) {
    if (!list.empty()) {
      list += ' ';
    }
    list += Number(x) + "," + Number(y);
  }
  return list;
}

}  // namespace trevik
