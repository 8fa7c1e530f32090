// trevik-import: vendors' market data (trades or bars, plain or gzip, in their own time zone)
// into a tick file on the program's clock.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <system_error>

#include "apps/import/import_options.h"
#include "apps/import/input_lines.h"
#include "apps/import/tick_import.h"
#include "base/program_help.h"
#include "sim/products.h"

namespace trevik {
namespace {

// Exit codes: 0 when every line was imported, 1 when the tick file was written but bad lines were
// left out, 2 when the import was refused.
constexpr int kAllImported = 0;
constexpr int kBadLinesLeftOut = 1;
constexpr int kRefused = 2;

int Refuse(const std::string& why) {
  std::fprintf(stderr, "trevik-import: %s\n", why.c_str());
  return kRefused;
}

// Writes the tick file to `out` ("" for standard output); a file is written beside its place
// and renamed over it, so a reader never finds half of it.
bool WriteTicks(const TickImport& import, const std::string& out, std::string& error) {
  // The temporary name is the full target name with ".part" appended, so ticks.csv is first
  // written as ticks.csv.part.
  const std::filesystem::path target = out;
  const std::filesystem::path temporary = target.string() + ".part";
  std::FILE* file = out.empty() ? stdout : std::fopen(temporary.c_str(), "w");
  if (file == nullptr) {
    error = "cannot write " + temporary.string();
    return false;
  }
  std::string chunk(TickImport::HeaderLine());
  bool written = true;
  for (const ImportedTick& tick : import.ticks()) {
    import.AppendLine(tick, chunk);
    // Lines are collected and written in pieces of a little over 64 KiB; once a write falls short,
    // written stays false and later writes are skipped.
    if (chunk.size() > (1U << 16)) {
      written = written && std::fwrite(chunk.data(), 1, chunk.size(), file) == chunk.size();
      chunk.clear();
    }
  }
  written = written && std::fwrite(chunk.data(), 1, chunk.size(), file) == chunk.size();
  // Standard output is only flushed, while a file is closed; a failure of either makes the whole
  // write fail.
  written = (out.empty() ? std::fflush(file) == 0 : std::fclose(file) == 0) && written;
  if (out.empty()) {
    if (!written) {
      error = "cannot write the standard output";
    }
    return written;
  }
  std::error_code code;
  if (written) {
    std::filesystem::rename(temporary, target, code);
  }
  // On any failure the .part file is removed, and no successful rename has taken place.
  if (!written || code) {
    std::filesystem::remove(temporary, code);
    error = "cannot write " + target.string();
    return false;
  }
  return true;
}

int Run(int argc, char** argv) {
  if (PrintRequestedHelp(argc, argv, ImportProgramHelp())) {
    return kAllImported;
  }
  ImportOptions options;
  std::string error;
  // argv + 1 skips the program's name.
  if (!ParseImportOptions(
          std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)), options,
          error)) {
    return Refuse(error + " (see --help)");
  }
  const SimProduct* product = FindSimProduct(options.item);
  if (product == nullptr) {
    return Refuse("unknown item " + options.item + " (a known root, a month letter, the year)");
  }
  // The item's tick size and decimals must be in the settings before Begin.
  options.settings.tick_size = product->tick_size;
  options.settings.decimals = product->decimals;
  TickImport import;
  if (!import.Begin(options.settings, error)) {
    return Refuse(error);
  }
  // Inputs are read in the order given; each is fed line by line between BeginFile and EndFile,
  // and a reading error or a failed EndFile stops the whole import.
  for (const std::string& input : options.inputs) {
    const std::unique_ptr<InputLines> lines = InputLines::Open(input, error);
    if (!lines) {
      return Refuse(error);
    }
    import.BeginFile(input);
    std::string_view line;
    while (lines->Next(line)) {
      import.AddLine(line);
    }
    if (!lines->error().empty()) {
      return Refuse(input + ": " + lines->error());
    }
    if (!import.EndFile(error)) {
      return Refuse(error);
    }
  }
  import.Finish();
  for (const std::string& bad : import.bad_lines()) {
    std::fprintf(stderr, "trevik-import: %s\n", bad.c_str());
  }
  // bad_lines() holds only the lines kept for showing, while the summary counts them all; the
  // difference is reported on one line.
  if (import.summary().bad_lines > import.bad_lines().size()) {
    std::fprintf(
        stderr, "trevik-import: ... and %llu more bad lines\n",
        static_cast<unsigned long long>(import.summary().bad_lines - import.bad_lines().size()));
  }
  std::fprintf(stderr, "%s", import.SummaryText().c_str());
  if (import.ticks().empty()) {
    return Refuse("no trade to write");
  }
  if (!WriteTicks(import, options.out, error)) {
    return Refuse(error);
  }
  // Bad lines do not stop the write; they only change the exit code to 1.
  return import.summary().bad_lines == 0 ? kAllImported : kBadLinesLeftOut;
}

}  // namespace
}  // namespace trevik

int main(int argc, char** argv) {
  return trevik::Run(argc, argv);
}
