#pragma once

// The picture of the closed-trade equity over time with every set marked at its exit (red
// triangle up for a winning set, blue triangle down for a losing one, grey dot for a set at 0),
// drawn the same way into a PNG and an SVG. Value ticks are round dollar amounts, time ticks
// round clock steps. Needs a QGuiApplication (the offscreen platform will do).

#include <QSize>
#include <filesystem>
#include <span>
#include <string>

#include "apps/report/report_figures.h"

class QPainter;

namespace trevik {

inline constexpr QSize kEquityPictureSize{1200, 600};

struct EquityPicture {
  std::string title;
  std::span<const ClosedTrade> trades;  // in the order they closed
};

// Draws the picture into the rectangle (0, 0, size).
void PaintEquityPicture(QPainter& painter, QSize size, const EquityPicture& picture);

// False with the reason in error when the file cannot be written.
bool WriteEquityPng(const std::filesystem::path& file, const EquityPicture& picture,
                    std::string& error);
bool WriteEquitySvg(const std::filesystem::path& file, const EquityPicture& picture,
                    std::string& error);

}  // namespace trevik
