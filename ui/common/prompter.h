#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace trevik {

// The message boxes of the window. Tests answer the questions themselves.
class Prompter {
 public:
  virtual ~Prompter() = default;
  // A question; returns the button pressed (QMessageBox::Yes, No or Cancel).
  virtual QMessageBox::StandardButton Ask(const QString& text,
                                          QMessageBox::StandardButtons buttons) = 0;
  // A notice with an OK button.
  virtual void Inform(const QString& text) = 0;
};

// Real message boxes: modal, with an empty caption, keeping events flowing while open.
class MessageBoxPrompter final : public Prompter {
 public:
  explicit MessageBoxPrompter(QWidget* parent) : parent_(parent) {}
  QMessageBox::StandardButton Ask(const QString& text,
                                  QMessageBox::StandardButtons buttons) override;
  void Inform(const QString& text) override;
  void set_parent(QWidget* parent) { parent_ = parent; }

 private:
  QWidget* parent_;
};

}  // namespace trevik
