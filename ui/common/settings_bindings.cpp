/*
 * Keeps a list of bindings in the order Bind was called, each a control, a pointer to an int32
 * member of StrategySettings, a kind and a list mapping. Fill converts each member into the
 * control's form, and Apply reads the controls back through the matching conversion.
 * FirstAmountOutOfRange runs before Apply changes anything, so a refused Apply leaves the settings
 * untouched. Widgets are cast to their concrete type by kind without any check, so each binding's
 * kind must match the widget it was bound with.
 */
#include "ui/common/settings_bindings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <string>

namespace trevik {
namespace {

// Only called for kEdit, kFee and kWon bindings, whose widgets are line edits.
std::string TextOf(const QWidget* widget) {
  return static_cast<const QLineEdit*>(widget)->text().toStdString();
}

void SetText(QWidget* widget, const std::string& text) {
  static_cast<QLineEdit*>(widget)->setText(QString::fromStdString(text));
}

}  // namespace

void SettingsBindings::Bind(Kind kind, std::int32_t StrategySettings::*member, QWidget* widget,
                            ListMapping mapping) {
  bindings_.push_back(Binding{kind, member, mapping, widget});
}

void SettingsBindings::Fill(const StrategySettings& settings) const {
  for (const Binding& binding : bindings_) {
    const std::int32_t value = settings.*binding.member;
    switch (binding.kind) {
      case Kind::kCheck:
        static_cast<QCheckBox*>(binding.widget)->setChecked(CheckedFromValue(value));
        break;
      case Kind::kInvertedCheck:
        static_cast<QCheckBox*>(binding.widget)->setChecked(InvertedCheckedFromValue(value));
        break;
      case Kind::kEdit:
        SetText(binding.widget, ShowInteger(value));
        break;
      case Kind::kFee:
        SetText(binding.widget, ShowFee(value));
        break;
      case Kind::kWon:
        SetText(binding.widget, ShowWon(value));
        break;
      case Kind::kList:
        static_cast<QComboBox*>(binding.widget)
            ->setCurrentIndex(ListIndexFromValue(binding.mapping, value));
        break;
    }
  }
}

// Stops at the first failing won edit in binding order, so when two amounts are bad, the one bound
// first is returned.
QWidget* SettingsBindings::FirstAmountOutOfRange() const {
  for (const Binding& binding : bindings_) {
    std::int32_t won = 0;
    if (binding.kind == Kind::kWon && !ReadWonChecked(TextOf(binding.widget), won)) {
      return binding.widget;
    }
  }
  return nullptr;
}

bool SettingsBindings::Apply(StrategySettings& settings) const {
  if (FirstAmountOutOfRange() != nullptr) {
    return false;
  }
  for (const Binding& binding : bindings_) {
    std::int32_t& value = settings.*binding.member;
    switch (binding.kind) {
      case Kind::kCheck:
        value = ValueFromChecked(static_cast<QCheckBox*>(binding.widget)->isChecked());
        break;
      case Kind::kInvertedCheck:
        value = ValueFromInvertedChecked(static_cast<QCheckBox*>(binding.widget)->isChecked());
        break;
      case Kind::kEdit:
        value = ReadInteger(TextOf(binding.widget));
        break;
      case Kind::kFee:
        value = ReadFee(TextOf(binding.widget));
        break;
      case Kind::kWon:
        // FirstAmountOutOfRange already passed above, so this read succeeds and its result need
        // not be tested.
        ReadWonChecked(TextOf(binding.widget), value);
        break;
      case Kind::kList: {
        const int index = static_cast<QComboBox*>(binding.widget)->currentIndex();
        // currentIndex is -1 when nothing is selected, and the member then keeps its old value.
        if (index >= 0) {
          value = ValueFromListIndex(binding.mapping, index);
        }
        break;
      }
    }
  }
  return true;
}

}  // namespace trevik
