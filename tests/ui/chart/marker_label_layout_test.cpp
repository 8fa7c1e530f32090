/*
 * Tests PlaceMarkerLabels, which takes one request per fill mark and fills an optional box per
 * request inside a plot rectangle. A request that gets no box is left empty, and that fill's price
 * is shown only on hover. The tests check where a lone label goes, that crowded labels never
 * overlap or leave the plot, and that a label flips to the other side at the plot's edge.
 */
#include "ui/chart/marker_label_layout.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace trevik {
namespace {

const LabelBox kPlot{0.0, 0.0, 400.0, 200.0};

TEST(MarkerLabelLayout, ALoneLabelStandsBesideItsMarkOnItsSide) {
  // A request is a mark position, a label width and height, and a side flag. Set, the label goes
  // below and to the right of the mark. Cleared, it goes above.
  const std::vector<LabelRequest> requests = {{100.0, 100.0, 50.0, 12.0, true},
                                              {300.0, 100.0, 50.0, 12.0, false}};
  std::vector<std::optional<LabelBox>> places;
  PlaceMarkerLabels(requests, kPlot, places);
  ASSERT_TRUE(places[0] && places[1]);
  EXPECT_DOUBLE_EQ(places[0]->left, 100.0 + kLabelOffset);
  EXPECT_DOUBLE_EQ(places[0]->top, 100.0 + kLabelOffset);
  EXPECT_DOUBLE_EQ(places[1]->top, 100.0 - kLabelOffset - 12.0);
}

TEST(MarkerLabelLayout, LabelsOfCloseMarksNeverOverlapAndStayInThePlot) {
  // Twenty-four fills on neighbouring candles at nearly the same price.
  std::vector<LabelRequest> requests;
  for (int i = 0; i < 24; ++i) {
    // Marks 4 pixels apart with 56-pixel labels would overlap their neighbours several times over,
    // so most labels must be dropped.
    requests.push_back(LabelRequest{150.0 + i * 4.0, 60.0 + (i % 3), 56.0, 13.0, i % 2 == 0});
  }
  std::vector<std::optional<LabelBox>> places;
  PlaceMarkerLabels(requests, kPlot, places);
  int shown = 0;
  for (std::size_t i = 0; i < places.size(); ++i) {
    if (!places[i]) {
      continue;
    }
    ++shown;
    EXPECT_TRUE(places[i]->Inside(kPlot)) << i;
    for (std::size_t j = i + 1; j < places.size(); ++j) {
      if (places[j]) {
        EXPECT_FALSE(places[i]->Overlaps(*places[j])) << i << " " << j;
      }
    }
  }
  EXPECT_GE(shown, 4);   // the first ones found places above and below
  EXPECT_LT(shown, 24);  // the rest tell their price on hover
  EXPECT_TRUE(places[0]);
}

TEST(MarkerLabelLayout, ALabelAtThePlotsEdgeMovesToTheOtherSide) {
  // Below the mark the label would run past the plot's bottom at 200 (195 plus the offset plus
  // 12), so it is placed above instead.
  const std::vector<LabelRequest> requests = {{100.0, 195.0, 50.0, 12.0, true}};
  std::vector<std::optional<LabelBox>> places;
  PlaceMarkerLabels(requests, kPlot, places);
  ASSERT_TRUE(places[0]);
  EXPECT_LT(places[0]->top, 195.0);
}

}  // namespace
}  // namespace trevik
