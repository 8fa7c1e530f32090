/*
 * Gives the text shown for each connection status code of the control and sorts codes into lost
 * connections and refused order calls.
 */
#include "broker/control/status_codes.h"

namespace trevik {

std::string StatusMessage(std::int32_t code) {
  switch (code) {
    case -1:
      return "미접속상태입니다";
    case -2:
      return "로그인 요청중입니다";
    case -3:
      return "접속중입니다";
    case -100:
      return "로그인 실패하였습니다";
    case -101:
      return "서버 접속 실패하였습니다";
    case -102:
      return "버전처리 실패";
    case -103:
      return "Tr Code가 존재하지 않습니다";
    case -104:
      return "해외OpenAPI 미신청";
    case -200:
      return "조회 과부하";
    case -201:
      return "주문 과부하";
    case -202:
      return "조회입력값(명칭/누락) 오류";
    case -300:
      return "주문입력값 오류";
    case -301:
      return "계좌비밀번호 미입력";
    case -302:
      return "허용되지 않은 계좌번호";
    case -303:
      return "경고 주문수량 200개 초과";
    case -304:
      return "경고 주문수량 400개 초과";
    // Codes not listed get a generic text ending in the number, e.g. "[-999]".
    default:
      return "정의 안된 에러가 발생하였습니다[" + std::to_string(code) + "]";
  }
}

bool IsConnectionLoss(std::int32_t code) {
  return code == -1 || code == -101;
}

bool RefusesOrder(std::int32_t code) {
  return code == -201 || code == -300 || code == -301 || code == -302;
}

}  // namespace trevik
