/* The TA-Lib C API subset trevik calls: moving averages of nine kinds, the extended MACD,
 * directional movement and average true range. Names, signatures, enums and return codes are
 * those of the TA-Lib C library, so an installed TA-Lib can replace this one at link time. */
#ifndef TREVIK_TA_LIBC_H
#define TREVIK_TA_LIBC_H

#include <limits.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef double TA_Real;
typedef int TA_Integer;

#define TA_INTEGER_MIN (INT_MIN + 1)
#define TA_INTEGER_MAX (INT_MAX)
#define TA_REAL_MIN (-3e+37)
#define TA_REAL_MAX (3e+37)

/* Passing one of these as an optional parameter selects the function's default. */
#define TA_INTEGER_DEFAULT (INT_MIN)
#define TA_REAL_DEFAULT (-4e+37)

/* A fixed int representation in C++ keeps any integer passed through the API well defined. */
#ifdef __cplusplus
#define TREVIK_TA_ENUM_BASE : int
#else
#define TREVIK_TA_ENUM_BASE
#endif

typedef enum TREVIK_TA_ENUM_BASE {
  TA_SUCCESS = 0,
  TA_LIB_NOT_INITIALIZE = 1,
  TA_BAD_PARAM = 2,
  TA_ALLOC_ERR = 3,
  TA_GROUP_NOT_FOUND = 4,
  TA_FUNC_NOT_FOUND = 5,
  TA_INVALID_HANDLE = 6,
  TA_INVALID_PARAM_HOLDER = 7,
  TA_INVALID_PARAM_HOLDER_TYPE = 8,
  TA_INVALID_PARAM_FUNCTION = 9,
  TA_INPUT_NOT_ALL_INITIALIZE = 10,
  TA_OUTPUT_NOT_ALL_INITIALIZE = 11,
  TA_OUT_OF_RANGE_START_INDEX = 12,
  TA_OUT_OF_RANGE_END_INDEX = 13,
  TA_INVALID_LIST_TYPE = 14,
  TA_BAD_OBJECT = 15,
  TA_NOT_SUPPORTED = 16,
  TA_INTERNAL_ERROR = 5000,
  TA_UNKNOWN_ERR = 0xFFFF
} TA_RetCode;

typedef enum TREVIK_TA_ENUM_BASE {
  TA_MAType_SMA = 0,
  TA_MAType_EMA = 1,
  TA_MAType_WMA = 2,
  TA_MAType_DEMA = 3,
  TA_MAType_TEMA = 4,
  TA_MAType_TRIMA = 5,
  TA_MAType_KAMA = 6,
  TA_MAType_MAMA = 7,
  TA_MAType_T3 = 8
} TA_MAType;

#undef TREVIK_TA_ENUM_BASE

/* Nothing to set up: every function is pure. Kept for callers written against TA-Lib. */
TA_RetCode TA_Initialize(void);
TA_RetCode TA_Shutdown(void);

/* Moving average of inReal[startIdx..endIdx]; optInTimePeriod 1..100000 (default 30). */
TA_RetCode TA_MA(int startIdx, int endIdx, const double inReal[], int optInTimePeriod,
                 TA_MAType optInMAType, int* outBegIdx, int* outNBElement, double outReal[]);
int TA_MA_Lookback(int optInTimePeriod, TA_MAType optInMAType);

/* MACD with a chosen average for each line; fast and slow 2..100000 (defaults 12 and 26),
 * signal 1..100000 (default 9). */
TA_RetCode TA_MACDEXT(int startIdx, int endIdx, const double inReal[], int optInFastPeriod,
                      TA_MAType optInFastMAType, int optInSlowPeriod, TA_MAType optInSlowMAType,
                      int optInSignalPeriod, TA_MAType optInSignalMAType, int* outBegIdx,
                      int* outNBElement, double outMACD[], double outMACDSignal[],
                      double outMACDHist[]);
int TA_MACDEXT_Lookback(int optInFastPeriod, TA_MAType optInFastMAType, int optInSlowPeriod,
                        TA_MAType optInSlowMAType, int optInSignalPeriod,
                        TA_MAType optInSignalMAType);

/* Directional movement; optInTimePeriod 1..100000 (default 14). */
TA_RetCode TA_PLUS_DM(int startIdx, int endIdx, const double inHigh[], const double inLow[],
                      int optInTimePeriod, int* outBegIdx, int* outNBElement, double outReal[]);
int TA_PLUS_DM_Lookback(int optInTimePeriod);
TA_RetCode TA_MINUS_DM(int startIdx, int endIdx, const double inHigh[], const double inLow[],
                       int optInTimePeriod, int* outBegIdx, int* outNBElement, double outReal[]);
int TA_MINUS_DM_Lookback(int optInTimePeriod);

/* Average true range; optInTimePeriod 1..100000 (default 14), period 1 is the true range. */
TA_RetCode TA_ATR(int startIdx, int endIdx, const double inHigh[], const double inLow[],
                  const double inClose[], int optInTimePeriod, int* outBegIdx, int* outNBElement,
                  double outReal[]);
int TA_ATR_Lookback(int optInTimePeriod);

#ifdef __cplusplus
}
#endif

#endif /* TREVIK_TA_LIBC_H */
