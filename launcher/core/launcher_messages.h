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
// Updates cannot be checked, or the check failed: the installed program may still be started.
inline constexpr const char* kStartInstalledQuestion =
    "최신버전 다운로드에 실패하였습니다. \n설치되어 있는 프로그램을 실행하시겠습니까?";
inline constexpr const char* kInstalledProgramRefusedMessage =
    "설치되어 있는 트레빅 프로그램이 마지막으로 확인된 버전과 다릅니다. \n실행하지 않습니다.";
inline constexpr const char* kNoUpdateServerNote =
    "업데이트 서버가 설정되어 있지 않아 업데이트 확인을 건너뜁니다.";
inline constexpr const char* kNoReleaseKeyNote =
    "릴리스 키 없이 빌드된 런처입니다. 업데이트 확인을 하지 않습니다.";

}  // namespace trevik
