#include "ui/app/live_event_pump.h"

#include <QElapsedTimer>
#include <cstdint>
#include <utility>

namespace trevik {
namespace {

// How long one slice of brokerage events may hold the window's event loop: short, so that a
// busy second of trades leaves room between slices for the window's paints and the operator's
// clicks, also on a machine whose processor is shared.
constexpr std::int64_t kSliceMs = 4;

}  // namespace

LiveEventPump::LiveEventPump(std::function<void()> tick, std::function<bool()> raise_one)
    : tick_(std::move(tick)), raise_one_(std::move(raise_one)) {
  period_.setObjectName(QStringLiteral("live_pace"));
  period_.setTimerType(Qt::PreciseTimer);
  connect(&period_, &QTimer::timeout, this, [this] { tick_(); });
  continuation_.setObjectName(QStringLiteral("live_slice"));
  continuation_.setSingleShot(true);
  continuation_.setInterval(0);
  connect(&continuation_, &QTimer::timeout, this, &LiveEventPump::DeliverSlice);
}

LiveEventPump::~LiveEventPump() {
  Stop();
}

void LiveEventPump::Start(int period_ms) {
  if (period_ms > 0) {
    period_.start(period_ms);
  }
}

void LiveEventPump::Stop() {
  period_.stop();
  continuation_.stop();
}

void LiveEventPump::DeliverSlice() {
  // One event at a time until the slice's time is used; events raised here may queue more
  // that are due at once, which the same slice or the next one takes.
  QElapsedTimer slice;
  slice.start();
  bool more = true;
  while (more && slice.elapsed() < kSliceMs) {
    more = raise_one_();
  }
  if (more && !continuation_.isActive()) {
    continuation_.start();
  }
}

}  // namespace trevik
