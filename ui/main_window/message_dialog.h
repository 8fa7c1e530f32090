#pragma once

#include <QDialog>
#include <QString>

class QLabel;

namespace trevik {

// A small modal notice in large type: a red title line and a contents line, with "확인" and
// "취소" (Escape closes it like "취소").
class CMessageDialog : public QDialog {
  Q_OBJECT

 public:
  explicit CMessageDialog(QWidget* parent);
  void SetTexts(const QString& title, const QString& contents);

 private:
  QLabel* title_;
  QLabel* contents_;
};

}  // namespace trevik
