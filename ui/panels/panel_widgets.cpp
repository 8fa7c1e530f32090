/*
 * Helpers the panels use to create Qt controls at dialog-unit positions, tag them with numeric ids
 * as object names, colour them and build drop-down entry lists. Each Add function creates its
 * widget with the given parent, which then owns it, and returns the pointer for the caller to bind
 * or style. The sign helpers map a displayed number text to the rising colour, the falling colour
 * or black.
 */
#include "ui/panels/panel_widgets.h"

#include "base/leading_number.h"
#include "ui/common/dialog_units.h"
#include "ui/controls/control_lookup.h"

namespace trevik {

QColor SignedValueColour(double value) {
  if (value > 0.0) {
    return colours::kRise;
  }
  if (value < 0.0) {
    return colours::kFall;
  }
  // Zero falls through to black, and so does NaN, because it compares false both ways.
  return QColor(Qt::black);
}

double DisplayedValue(const QString& text) {
  QString plain = text;
  // Only commas are stripped. LeadingReal then reads the number the text starts with, so "-1,234"
  // gives -1234.
  plain.remove(QLatin1Char(','));
  return LeadingReal(plain.toStdString());
}

QColor SignedTextColour(const QString& text) {
  return SignedValueColour(DisplayedValue(text));
}

namespace {

void Place(QWidget* widget, int id, int x, int y, int width, int height) {
  // An id of 0 means no id, and objectName stays unset.
  if (id != 0) {
    widget->setObjectName(QString::number(id));
  }
  widget->setGeometry(DuRect(x, y, width, height));
}

}  // namespace

QLabel* AddLabel(QWidget* parent, const QString& text, int x, int y, int id) {
  auto* label = new QLabel(text, parent);
  if (id != 0) {
    label->setObjectName(QString::number(id));
  }
  // Only the position is set; adjustSize then fits the label to its text. The 2-pixel lift is
  // applied after the unit conversion.
  label->move(Du(x), Du(y) - 2);
  label->adjustSize();
  return label;
}

QLineEdit* AddReadOnlyEdit(QWidget* parent, int id, int x, int y, int width, int height) {
  auto* edit = new QLineEdit(parent);
  Place(edit, id, x, y, width, height);
  edit->setReadOnly(true);
  // Right-aligned like figures, and ClickFocus keeps Tab from stopping on fields the user cannot
  // edit.
  edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  edit->setFocusPolicy(Qt::ClickFocus);
  return edit;
}

QLineEdit* AddEdit(QWidget* parent, int id, int x, int y, int width, int height) {
  auto* edit = new QLineEdit(parent);
  Place(edit, id, x, y, width, height);
  return edit;
}

CTvListCtrl* AddList(QWidget* parent, int id, int x, int y, int width, int height) {
  auto* list = new CTvListCtrl(parent);
  Place(list, id, x, y, width, height);
  return list;
}

QPushButton* AddButton(QWidget* parent, int id, const QString& text, int x, int y, int width,
                       int height) {
  auto* button = new QPushButton(text, parent);
  Place(button, id, x, y, width, height);
  return button;
}

QComboBox* AddDropDown(QWidget* parent, int id, int x, int y, int width, int height,
                       const QStringList& entries) {
  auto* list = new QComboBox(parent);
  Place(list, id, x, y, width, height);
  list->addItems(entries);
  // Long lists, such as the 60 minute entries, scroll after 12 visible entries.
  list->setMaxVisibleItems(12);
  return list;
}

QCheckBox* AddCheck(QWidget* parent, int id, const QString& text, int x, int y, int width,
                    int height) {
  auto* check = new QCheckBox(text, parent);
  Place(check, id, x, y, width, height);
  return check;
}

QGroupBox* AddGroup(QWidget* parent, const QString& title, int x, int y, int width, int height,
                    int id) {
  auto* group = new QGroupBox(title, parent);
  Place(group, id, x, y, width, height);
  // Moves the group to the bottom of its siblings' stacking order, so controls created before it
  // and placed inside its frame are not covered.
  group->lower();
  return group;
}

void ApplyDialogFont(QWidget* widget) {
  QFont font = widget->font();
  // A pixel size, so the font does not scale with the screen's point-to-pixel ratio.
  font.setPixelSize(11);
  widget->setFont(font);
}

void SetUpPanelFrame(QWidget* panel, int id) {
  MarkTemplate(panel, id);
  ApplyDialogFont(panel);
  // Fixed to the window template's tab page size, so the panel does not resize with the tab
  // widget.
  panel->setFixedSize(Du(window_template::kTabPageWidth), Du(window_template::kTabPageHeight));
  panel->setAutoFillBackground(true);
  QPalette background = panel->palette();
  background.setColor(QPalette::Window, colours::kPanelBackground);
  panel->setPalette(background);
}

void SetTextColour(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, colour);
  // Sets all three roles so the colour applies to labels, line edits, and buttons or check boxes
  // alike.
  palette.setColor(QPalette::Text, colour);
  palette.setColor(QPalette::ButtonText, colour);
  widget->setPalette(palette);
}

void SetBaseColour(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Base, colour);
  widget->setPalette(palette);
}

QStringList NumberEntries(int first, int last, bool two_digits) {
  QStringList entries;
  for (int value = first; value <= last; ++value) {
    // NumberEntries(0, 23, true) gives "00" to "23"; if first is greater than last the list is
    // empty.
    entries << (two_digits ? QString::asprintf("%02d", value) : QString::number(value));
  }
  return entries;
}

QStringList NegativeEntries(int count) {
  QStringList entries;
  entries << QStringLiteral("0");
  // Gives count entries in all: NegativeEntries(3) yields "0", "-1", "-2", and a count of 1 or
  // less yields just "0".
  for (int value = 1; value < count; ++value) {
    entries << QString::number(-value);
  }
  return entries;
}

QStringList OrderPriceEntries() {
  QStringList entries{QStringLiteral("시장가"), QStringLiteral("현재가"),
                      QStringLiteral("현재가+1")};
  // Three fixed entries plus 50 tick offsets make 53; a drop-down's index follows this order.
  for (int ticks = 1; ticks <= 50; ++ticks) {
    entries << QStringLiteral("현재가-%1").arg(ticks);
  }
  return entries;
}

}  // namespace trevik
