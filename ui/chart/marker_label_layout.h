#pragma once

// Where the price labels of the chart's fill marks go: beside their mark, never over another
// label. A label with no free place is not shown (its mark tells its price on hover). Plain
// arithmetic, no Qt.

#include <optional>
#include <span>
#include <vector>

namespace trevik {

struct LabelBox {
  double left;
  double top;
  double width;
  double height;

  bool Overlaps(const LabelBox& other) const;
  bool Inside(const LabelBox& bounds) const;
};

struct LabelRequest {
  double mark_x;  // centre of the mark
  double mark_y;
  double width;  // of the label
  double height;
  bool below;  // the side the label prefers
};

// Distance between a mark's centre and its label.
inline constexpr double kLabelOffset = 8.0;

// Places the labels in the order given (earlier ones get the better places): right of the mark
// (left of it where the plot ends) on its preferred side, then on the other side, then further out
// on either side, keeping inside `bounds` and off the labels placed before. `out[i]` is empty for a
// label that found no place.
void PlaceMarkerLabels(std::span<const LabelRequest> requests, const LabelBox& bounds,
                       std::vector<std::optional<LabelBox>>& out);

}  // namespace trevik
