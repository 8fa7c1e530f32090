#pragma once

#include <QWidget>
#include <cstdint>
#include <vector>

#include "persistence/settings_conversions.h"
#include "persistence/strategy_settings.h"

namespace trevik {

// Which controls show which strategy settings, and how: the one table both settings editors
// (the main window's settings column and the strategy dialog) fill their controls from and
// apply them with.
class SettingsBindings {
 public:
  enum class Kind {
    kCheck,          // check box: checked for a non-zero value, 1 or 0
    kInvertedCheck,  // check box checked when the value is 0 (market_off_clear)
    kEdit,           // edit of a whole number
    kFee,            // edit of dollars, the value in hundredths
    kWon,            // edit in units of 10,000 won, the value in won
    kList,           // drop-down list through a ListMapping
  };

  void Bind(Kind kind, std::int32_t StrategySettings::*member, QWidget* widget,
            ListMapping mapping = PlainList(0));

  // Sets every bound control from the settings.
  void Fill(const StrategySettings& settings) const;
  // The first won edit whose amount lies outside the range of a setting; null when all fit.
  // Apply takes nothing while one does not.
  QWidget* FirstAmountOutOfRange() const;
  // Reads every bound control into the settings; false (nothing taken) when an amount is out
  // of range.
  bool Apply(StrategySettings& settings) const;

 private:
  struct Binding {
    Kind kind;
    std::int32_t StrategySettings::*member;
    ListMapping mapping;
    QWidget* widget;
  };
  std::vector<Binding> bindings_;
};

}  // namespace trevik
