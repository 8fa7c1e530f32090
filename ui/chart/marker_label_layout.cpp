#include "ui/chart/marker_label_layout.h"

#include <initializer_list>

namespace trevik {

namespace {

// How many label heights a label may move away from its mark, on each side.
constexpr int kMaxRows = 3;
constexpr double kRowGap = 2.0;

bool Free(const LabelBox& box, const std::vector<LabelBox>& placed) {
  for (const LabelBox& other : placed) {
    if (box.Overlaps(other)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool LabelBox::Overlaps(const LabelBox& other) const {
  return left < other.left + other.width && other.left < left + width &&
         top < other.top + other.height && other.top < top + height;
}

bool LabelBox::Inside(const LabelBox& bounds) const {
  return left >= bounds.left && top >= bounds.top && left + width <= bounds.left + bounds.width &&
         top + height <= bounds.top + bounds.height;
}

void PlaceMarkerLabels(std::span<const LabelRequest> requests, const LabelBox& bounds,
                       std::vector<std::optional<LabelBox>>& out) {
  out.assign(requests.size(), std::nullopt);
  std::vector<LabelBox> placed;
  placed.reserve(requests.size());
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const LabelRequest& request = requests[i];
    const double below_top = request.mark_y + kLabelOffset;
    const double above_top = request.mark_y - kLabelOffset - request.height;
    const double row = request.height + kRowGap;
    for (int step = 0; step < 2 * kMaxRows && !out[i]; ++step) {
      // Rows alternate: the preferred side, the other side, one row further on each, ...
      const bool on_preferred = step % 2 == 0;
      const bool below = on_preferred == request.below;
      const double shift = row * (step / 2);
      // Right of the mark, or left of it at the plot's right edge.
      for (const double left :
           {request.mark_x + kLabelOffset, request.mark_x - kLabelOffset - request.width}) {
        const LabelBox box{left, below ? below_top + shift : above_top - shift, request.width,
                           request.height};
        if (!out[i] && box.Inside(bounds) && Free(box, placed)) {
          out[i] = box;
          placed.push_back(box);
        }
      }
    }
  }
}

}  // namespace trevik
