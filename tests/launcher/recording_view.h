#pragma once

#include <functional>
#include <string>
#include <vector>

#include "launcher/core/updater.h"

namespace trevik::testing_support {

// Keeps what the download and the update check tell the window; can act on a block.
class RecordingView : public UpdateView {
 public:
  void OnDownloadProgress(const DownloadProgress& progress) override {
    progress_.push_back(progress);
    progress_waiting_ = true;
    if (on_progress) {
      on_progress(progress_.size());
    }
  }
  void PumpEvents() override {
    ++pumps_;
    if (progress_waiting_) {
      ++progress_pumps_;
      progress_waiting_ = false;
    }
  }
  void ShowMessage(const std::string& text) override { messages_.push_back(text); }
  void ShowUpToDate(const std::string& program_path) override { up_to_date_ = program_path; }
  bool CancelRequested() override { return cancel_; }

  std::function<void(std::size_t block)> on_progress;
  std::vector<DownloadProgress> progress_;
  std::vector<std::string> messages_;
  std::string up_to_date_;
  int pumps_ = 0;           // every time events were handled (also while waiting)
  int progress_pumps_ = 0;  // progress reports whose events were handled right after
  bool progress_waiting_ = false;
  bool cancel_ = false;  // the operator closed the window
};

}  // namespace trevik::testing_support
