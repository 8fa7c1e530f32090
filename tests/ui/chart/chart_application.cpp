/*
 * Keeps a single QApplication alive across the whole test program: a gtest global environment
 * creates one before the first test unless another already exists, and after the last test deletes
 * only the one created here.
 */
#include "chart_application.h"

#include <gtest/gtest.h>

#include <QApplication>

namespace trevik::chart_testing {

namespace {

// Stays null when the application came from elsewhere, so TearDown then deletes nothing.
QApplication* made_here = nullptr;

class ApplicationEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override { EnsureApplication(); }
  void TearDown() override {
    delete made_here;
    made_here = nullptr;
  }
};

[[maybe_unused]] ::testing::Environment* const registered =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace

void EnsureApplication() {
  if (QCoreApplication::instance() == nullptr) {
    // Static because QApplication keeps references to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "ui_tests";
    static char* argv[] = {name, nullptr};
    made_here = new QApplication(argc, argv);
  }
}

}  // namespace trevik::chart_testing
