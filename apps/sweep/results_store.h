#pragma once

// results.sqlite: the sweep's table for queries. combinations (one row per combination: its
// number, label, rank, failures, varied settings as columns and the total figures),
// settings (combination, key, value), and runs (combination, day, exit code, failure text and
// the day's figures).

#include <filesystem>
#include <string>
#include <vector>

#include "apps/sweep/sweep_results.h"

namespace trevik {

// Replaces the file. False with the reason in error.
bool WriteResultsSqlite(const std::filesystem::path& file, const std::vector<GridAxis>& axes,
                        const std::vector<std::string>& days,
                        const std::vector<CombinationResult>& results,
                        const std::vector<std::size_t>& ranking, std::string& error);

}  // namespace trevik
