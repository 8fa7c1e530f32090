#include "ui/run_log/run_log_panel.h"

#include <QPalette>

#include "ui/common/dialog_units.h"

namespace trevik {
namespace {

QString TwoDigits(int value) {
  return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

}  // namespace

QString RunLogLine(std::string_view text, std::string_view engine_clock, const LocalTime& local) {
  QString stamp;
  if (engine_clock.size() >= 14) {
    stamp = QString::fromLatin1(engine_clock.substr(8, 2).data(), 2) + ':' +
            QString::fromLatin1(engine_clock.substr(10, 2).data(), 2) + ':' +
            QString::fromLatin1(engine_clock.substr(12, 2).data(), 2);
  } else {
    stamp = TwoDigits(local.hour) + ':' + TwoDigits(local.minute) + ':' + TwoDigits(local.second);
  }
  return stamp + ' ' + QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

CTab4Panel::CTab4Panel(QWidget* parent) : QWidget(parent), list_(new QListWidget(this)) {
  setObjectName(QStringLiteral("138"));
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
  if (list_->count() > kMaxLines - 1) {
    list_->clear();
  }
  list_->insertItem(0, RunLogLine(text, engine_clock, local));
}

void CTab4Panel::resizeEvent(QResizeEvent*) {
  const int margin = Du(7) / 2;
  list_->setGeometry(margin, margin, width() - 2 * margin, height() - 2 * margin);
}

}  // namespace trevik
