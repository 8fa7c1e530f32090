/*
 * Builds the run-log tab's single list box and writes lines into it, newest first. RunLogLine only
 * wraps the engine's RunLogLineText in a QString. The constructor places the list in dialog units;
 * each resize then stretches it to the panel with an even margin.
 */
#include "ui/run_log/run_log_panel.h"

#include <QPalette>

#include "engine/run_log_line.h"
#include "ui/common/dialog_units.h"
#include "ui/controls/control_lookup.h"

namespace trevik {

QString RunLogLine(std::string_view text, std::string_view engine_clock, const LocalTime& local) {
  return QString::fromStdString(RunLogLineText(text, engine_clock, local));
}

CTab4Panel::CTab4Panel(QWidget* parent) : QWidget(parent), list_(new QListWidget(this)) {
  MarkTemplate(this, 138);
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, QColor(239, 242, 249));
  setPalette(colours);
  SetControlId(list_, 1174);
  list_->setGeometry(DuRect(7, 7, 458, 318));
  list_->setUniformItemSizes(true);
  list_->setStyleSheet(QStringLiteral("QListWidget::item { height: 20px; }"));
}

void CTab4Panel::WriteLine(std::string_view text, std::string_view engine_clock,
                           const LocalTime& local) {
  // A list holding kMaxLines rows is emptied outright rather than trimmed, so the 5,001st write
  // leaves a list of one line.
  if (list_->count() > kMaxLines - 1) {
    list_->clear();
  }
  list_->insertItem(0, RunLogLine(text, engine_clock, local));
}

// The margin is half of Du(7) on every side, and it follows the panel's size, not the fixed
// geometry set in the constructor.
void CTab4Panel::resizeEvent(QResizeEvent*) {
  const int margin = Du(7) / 2;
  list_->setGeometry(margin, margin, width() - 2 * margin, height() - 2 * margin);
}

}  // namespace trevik
