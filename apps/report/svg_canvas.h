#pragma once

// Builds the text of an inline SVG picture for an HTML page, element by element. Texts are
// escaped; coordinates are written with one decimal.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/html_text.h"

namespace trevik {

class SvgCanvas {
 public:
  enum class Anchor { kStart, kMiddle, kEnd };
  using Points = std::vector<std::pair<double, double>>;

  SvgCanvas(double width, double height, std::string_view label);

  void Line(double x1, double y1, double x2, double y2, std::string_view stroke,
            double stroke_width = 1.0, bool dashed = false);
  void Rect(double x, double y, double width, double height, std::string_view fill,
            std::string_view stroke = "none");
  void Polyline(const Points& points, std::string_view stroke, double stroke_width);
  void Polygon(const Points& points, std::string_view fill, std::string_view stroke = "none");
  void Text(double x, double y, std::string_view text, Anchor anchor = Anchor::kStart,
            double size = 12.0, std::string_view fill = "#222");
  // Starts and ends a group with an id, so a page's parts can be found.
  void BeginGroup(std::string_view id);
  void EndGroup();

  // The whole <svg> element.
  std::string Markup() const;

 private:
  static std::string PointList(const Points& points);

  double width_;
  double height_;
  std::string label_;
  std::string body_;
};

}  // namespace trevik
