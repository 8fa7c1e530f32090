/*
 * Shows modal Qt message boxes with no caption, parented to the widget in parent_. exec() blocks
 * the caller while the event loop keeps running.
 */
#include "ui/common/prompter.h"

namespace trevik {

QMessageBox::StandardButton MessageBoxPrompter::Ask(const QString& text,
                                                    QMessageBox::StandardButtons buttons) {
  QMessageBox box(QMessageBox::Question, QString(), text, buttons, parent_);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

void MessageBoxPrompter::Inform(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok, parent_);
  box.exec();
}

}  // namespace trevik
