#pragma once

// Checks of what happens when file permissions refuse an operation. The superuser passes
// every permission check, so a check runs in the child process of a death test which, when
// it runs as root, first becomes nobody/nogroup. Use it as
//
//   GTEST_FLAG_SET(death_test_style, "threadsafe");
//   EXPECT_EXIT(RunUnprivilegedCheck(check), ::testing::ExitedWithCode(0), "");
//
// The "threadsafe" style starts the child as a new run of the test program, so nothing
// another test left behind (threads, open files) reaches it, and the single program run of
// ctest holds as many such tests as needed. Everything the check needs is made inside the
// child, in the folder it is given.

#include <grp.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "store_fixture.h"

namespace trevik::testing {

inline constexpr uid_t kNobodyUser = 65534;
inline constexpr gid_t kNobodyGroup = 65534;

// Exit codes of the child.
inline constexpr int kCheckPassed = 0;
inline constexpr int kCheckFailed = 1;
inline constexpr int kCannotDropRoot = 2;

// Gives up root for good: no supplementary groups, then group and user nobody. True when
// the process runs as nobody afterwards.
inline bool DropRootToNobody() {
  return ::setgroups(0, nullptr) == 0 && ::setgid(kNobodyGroup) == 0 &&
         ::setuid(kNobodyUser) == 0 && ::geteuid() == kNobodyUser && ::getegid() == kNobodyGroup;
}

// Runs check(folder) with folder a fresh temporary folder of the user the check runs as
// (under /tmp, which every user can reach, when root was dropped), removes the folder and
// ends the process with kCheckPassed when no expectation failed.
template <typename Check>
[[noreturn]] void RunUnprivilegedCheck(Check check) {
  const bool was_root = ::geteuid() == 0;
  if (was_root && !DropRootToNobody()) {
    std::fputs("cannot become nobody/nogroup\n", stderr);
    std::_Exit(kCannotDropRoot);
  }
  {
    const TempFolder temp(was_root ? std::filesystem::path("/tmp")
                                   : std::filesystem::temp_directory_path());
    if (temp.path().empty()) {
      ADD_FAILURE() << "no temporary folder";
    } else {
      check(temp.path());
    }
  }
  // The child reports nothing to the test program's output itself: its failures go to
  // stderr, which the parent shows when the exit code differs.
  const ::testing::TestResult* result =
      ::testing::UnitTest::GetInstance()->current_test_info()->result();
  for (int i = 0; i < result->total_part_count(); ++i) {
    const ::testing::TestPartResult& part = result->GetTestPartResult(i);
    if (part.failed()) {
      std::fprintf(stderr, "%s:%d: %s\n", part.file_name() == nullptr ? "?" : part.file_name(),
                   part.line_number(), part.message());
    }
  }
  std::_Exit(::testing::Test::HasFailure() ? kCheckFailed : kCheckPassed);
}

}  // namespace trevik::testing
