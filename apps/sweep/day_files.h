#pragma once

// The day files a sweep replays: files given one by one or every file of a folder, each with
// the day of its first tick, in day order.

#include <string>
#include <vector>

#include "apps/sweep/sweep_plan.h"

namespace trevik {

// The day of a tick file's text: YYYYMMDD of the first line that starts with a digit (a
// header line and blank lines are skipped). False when there is none or it is not a date.
bool TickFileDay(const std::string& text, std::string& day);

// Files and folders as given; a folder contributes its regular files (hidden ones skipped).
// False with a one-line reason when a path is missing, a file holds no tick, or two files
// trade the same day.
bool ListDayFiles(const std::vector<std::string>& inputs, std::vector<DayFile>& days,
                  std::string& error);

}  // namespace trevik
