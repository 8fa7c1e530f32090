// Library set-up and tear-down. Every indicator is a pure function, so neither has work to do.
#include "ta_libc.h"

extern "C" {

TA_RetCode TA_Initialize(void) {
  return TA_SUCCESS;
}

TA_RetCode TA_Shutdown(void) {
  return TA_SUCCESS;
}

}  // extern "C"
