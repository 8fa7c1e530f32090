#pragma once

// Renders an HTML file in headless Chromium to a PNG, as a person would see the page. The
// browser gets a profile and home folder of its own in a temporary folder and a bounded time.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace trevik::testing_support {

// The browser's program, or "" when none is installed.
inline std::string FindChromium() {
  for (const char* name : {"chromium", "chromium-browser"}) {
    for (const char* folder : {"/usr/bin", "/usr/local/bin", "/snap/bin"}) {
      const std::filesystem::path program = std::filesystem::path(folder) / name;
      if (std::filesystem::exists(program)) {
        return program.string();
      }
    }
  }
  return "";
}

struct PageShot {
  bool ok = false;
  std::string log;  // the browser's output when it failed
};

// Writes `png` from `page` at width x height pixels; at most 120 seconds.
inline PageShot ShootPage(const std::string& chromium, const std::filesystem::path& page,
                          const std::filesystem::path& png, int width, int height,
                          const std::filesystem::path& scratch) {
  PageShot shot;
  std::filesystem::create_directories(scratch / "profile");
  std::filesystem::remove(png);
  const std::filesystem::path log = scratch / "chromium.log";
  const std::string command =
      "HOME='" + scratch.string() + "' timeout -k 5 120 '" + chromium +
      "' --headless --no-sandbox --disable-gpu --hide-scrollbars --no-first-run "
      "--user-data-dir='" +
      (scratch / "profile").string() + "' --screenshot='" + png.string() +
      "' --window-size=" + std::to_string(width) + "," + std::to_string(height) + " 'file://" +
      std::filesystem::absolute(page).string() + "' >'" + log.string() + "' 2>&1";
  const int status = std::system(command.c_str());
  shot.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && std::filesystem::exists(png);
  if (!shot.ok) {
    shot.log = "status " + std::to_string(status) + ": " + command;
  }
  return shot;
}

}  // namespace trevik::testing_support
