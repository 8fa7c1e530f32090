#pragma once

#include <QListWidget>
#include <QString>
#include <QWidget>
#include <string_view>

#include "engine/ports.h"

namespace trevik {

// The clock prefix of a run-log line: the engine clock's HH:MM:SS when the clock
// (YYYYMMDDHHMMSS) is set, otherwise the local time; one blank, then the text.
QString RunLogLine(std::string_view text, std::string_view engine_clock, const LocalTime& local);

// The panel of tab "실행로그": one list box, newest line on top, at most 5,000 lines.
class CTab4Panel : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMaxLines = 5000;

  explicit CTab4Panel(QWidget* parent);

  // Puts one line on top. A full list is emptied first.
  void WriteLine(std::string_view text, std::string_view engine_clock, const LocalTime& local);
  QListWidget* list() const { return list_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QListWidget* list_;
};

}  // namespace trevik
