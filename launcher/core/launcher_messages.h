#pragma once

namespace trevik {

// The launcher's texts shown to the operator.
inline constexpr const char* kUpdateWindowCaption = "모라벨 - QX 트레빅 시스템2 업데이트 체크";
inline constexpr const char* kFileLabelInitial = "다운로드 파일명";
inline constexpr const char* kProgressLabelInitial = "다운로드 크기 : 속도 :   남은시간:";
inline constexpr const char* kUpToDateText = "최신버전 체크가 완료되었습니다.";
inline constexpr const char* kTerminalMissingMessage =
    "[실행환경 오류발생]\nSolvane Global HTS가 정상적으로 설치되어있지 않습니다.\n먼저 Solvane "
    "Global HTS를 기본경로에 설치하신 뒤 프로그램을 재실행 해주시기 바랍니다.";
inline constexpr const char* kDownloadFailedMessage =
    "최신버전 다운로드에 실패하였습니다. \n잠시후 다시 이용해 주시기바랍니다.";
inline constexpr const char* kServerUnreachableMessage = "서버에 연결할 수 없습니다";
inline constexpr const char* kProgramStartFailedMessage = "트레빅 프로그램을 실행할 수 없습니다.";

}  // namespace trevik
