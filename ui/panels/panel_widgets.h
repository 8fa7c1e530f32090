#pragma once

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

#include "ui/list/tv_list_ctrl.h"

namespace trevik {

// Colours shared by the panels.
namespace colours {
inline const QColor kRise{246, 41, 8};
inline const QColor kFall{16, 99, 189};
inline const QColor kPanelBackground{239, 242, 249};
inline const QColor kRowBlue{223, 244, 255};
inline const QColor kRowPink{255, 236, 238};
inline const QColor kRowYellow{255, 255, 220};
inline const QColor kRowGold{253, 227, 124};
inline const QColor kGoalArea{213, 206, 207};
}  // namespace colours

// Text colour of a signed value: rising red above 0, falling blue below, black at 0.
QColor SignedValueColour(double value);
// The same for a number text as displayed (separators and a 32nds mark allowed).
QColor SignedTextColour(const QString& text);
// The value a displayed number text starts with (separators skipped).
double DisplayedValue(const QString& text);

// Controls placed in dialog units; every control carries its id as objectName.
QLabel* AddLabel(QWidget* parent, const QString& text, int x, int y, int id = 0);
QLineEdit* AddReadOnlyEdit(QWidget* parent, int id, int x, int y, int width, int height);
QLineEdit* AddEdit(QWidget* parent, int id, int x, int y, int width, int height);
CTvListCtrl* AddList(QWidget* parent, int id, int x, int y, int width, int height);
QPushButton* AddButton(QWidget* parent, int id, const QString& text, int x, int y, int width,
                       int height);
QComboBox* AddDropDown(QWidget* parent, int id, int x, int y, int width, int height,
                       const QStringList& entries = {});
QCheckBox* AddCheck(QWidget* parent, int id, const QString& text, int x, int y, int width,
                    int height);
QGroupBox* AddGroup(QWidget* parent, const QString& title, int x, int y, int width, int height,
                    int id = 0);

// The dialog font of the panels and dialogs: set on the top widget before its controls.
void ApplyDialogFont(QWidget* widget);

// A tab panel of the main window: template `id` as objectName, the dialog font, 472 × 331
// dialog units, on the panels' background colour.
void SetUpPanelFrame(QWidget* panel, int id);

void SetTextColour(QWidget* widget, const QColor& colour);
void SetBaseColour(QWidget* widget, const QColor& colour);

// Entries "%d" of first to last, or "%02d" when two_digits.
QStringList NumberEntries(int first, int last, bool two_digits = false);
// "0", "-1" ... "-100".
QStringList NegativeEntries(int count);
// The 53 order price entries: "시장가", "현재가", "현재가+1", "현재가-1" ... "현재가-50".
QStringList OrderPriceEntries();

}  // namespace trevik
