#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

// The one application object of the widget tests. It lives in main(), so it is destroyed
// before the program's static objects; a static application outlives Qt's own globals and
// crashes at exit.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Sockets and runtime files of the programs under test go to a private folder.
  const std::filesystem::path runtime =
      std::filesystem::temp_directory_path() / ("trevik_ui_tests_" + std::to_string(::getpid()));
  std::filesystem::create_directories(runtime);
  ::chmod(runtime.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  int result = 0;
  {
    QApplication application(argc, argv);
    result = RUN_ALL_TESTS();
  }
  std::error_code ignored;
  std::filesystem::remove_all(runtime, ignored);
  return result;
}
