#pragma once

#include <string>

#include "launcher/core/download_progress.h"

namespace trevik {

// The window that follows a download. Everything is called on the downloading thread,
// between blocks: the window gets the progress, then handles its waiting events.
class ProgressReceiver {
 public:
  virtual ~ProgressReceiver() = default;
  virtual void OnDownloadProgress(const DownloadProgress& progress) = 0;
  virtual void PumpEvents() = 0;
  // A message for the operator (the server's last response after a failed transfer).
  virtual void ShowMessage(const std::string& text) = 0;
  // True once the operator closed the window: the transfer under way is broken off.
  virtual bool CancelRequested() { return false; }
};

}  // namespace trevik
