#pragma once

#include <QApplication>

namespace trevik::chart_testing {

// The one application object of the test program, made by the first test that needs it.
inline void EnsureApplication() {
  if (QCoreApplication::instance() == nullptr) {
    static int argc = 1;
    static char name[] = "ui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
  }
}

// A member to declare before the widgets of a fixture: the application exists before them.
struct ApplicationFirst {
  ApplicationFirst() { EnsureApplication(); }
};

}  // namespace trevik::chart_testing
