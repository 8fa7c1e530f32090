/*
 * Maps the strategy settings onto the chart settings. Keys ending in _t feed the trend chart, the
 * others feed the base chart, and both charts share one rounding place count derived from the
 * price decimals.
 */
#include "engine/chart/chart_settings.h"

#include "engine/chart/rounding.h"
#include "persistence/strategy_settings.h"

namespace trevik {

ChartSettings MakeChartSettings(const StrategySettings& settings, std::int32_t price_decimals,
                                double tick_size) {
  // Computed once so that the trend and base averages round to the same number of places.
  const std::int32_t average_places = AveragePlaces(price_decimals, settings.prec_add_t);
  ChartSettings chart{};
  chart.trend.average_periods[kSignAverage] = settings.sign_ma_t;
  chart.trend.average_periods[kSignalAverage] = settings.signal_ma_t;
  chart.trend.average_periods[kBaseAverage] = settings.base_ma_t;
  chart.trend.average_periods[kTrendAverage] = settings.trend_ma_t;
  chart.trend.average_type = settings.ma_matype_t;
  chart.trend.average_places = average_places;
  chart.trend.with_oscillators = true;
  chart.trend.macd_fast_period = settings.macd_term1_t;
  chart.trend.macd_slow_period = settings.macd_term2_t;
  chart.trend.macd_signal_period = settings.macd_term3_t;
  chart.trend.macd_type = settings.macd_matype_t;
  chart.trend.dmi_period = settings.dmi_term_t;
  chart.trend.dmi_type = settings.dmi_matype_t;
  chart.trend.oscillator_places = OscillatorPlaces(price_decimals, settings.prec_add_sub);

  chart.base.average_periods[kSignAverage] = settings.sign_ma;
  chart.base.average_periods[kSignalAverage] = settings.signal_ma;
  chart.base.average_periods[kBaseAverage] = settings.base_ma;
  chart.base.average_periods[kTrendAverage] = settings.trend_ma;
  chart.base.average_type = settings.ma_matype;
  chart.base.average_places = average_places;
  // Only the trend chart carries MACD and DMI. The base chart's oscillator fields stay zero from
  // the value-initialisation of `chart`.
  chart.base.with_oscillators = false;

  chart.tick_size = tick_size;
  chart.bong_volume_use = settings.bong_volume_use != 0;
  // Stepping is the default here; the chart stages override it with a full recompute when the
  // engine asks for one.
  chart.incremental_indicators = true;
  return chart;
}

}  // namespace trevik
