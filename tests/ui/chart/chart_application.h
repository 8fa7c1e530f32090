#pragma once

namespace trevik::chart_testing {

// The one application object of the test program: made before the first test (or by the
// first caller) when none exists, and destroyed after the last test, before the program's
// exit handlers run (Qt's own globals are gone by then).
void EnsureApplication();

// A member to declare before the widgets of a fixture: the application exists before them.
struct ApplicationFirst {
  ApplicationFirst() { EnsureApplication(); }
};

}  // namespace trevik::chart_testing
