// trevik_release_tool: makes the release key pair and signs what is published.
//
//   trevik_release_tool keygen SECRET_FILE
//       writes a new secret key (mode 0600) and prints the public key for
//       -DTREVIK_RELEASE_PUBLIC_KEY=...
//   trevik_release_tool version PROGRAM
//       prints the version text carried by a program file
//   trevik_release_tool publish SECRET_FILE FOLDER [SEQUENCE]
//       writes NAME.sha256 and NAME.sha256.sig beside trevik_launcher and trevik in FOLDER,
//       and release.txt with its signature from the versions the two files carry. The list's
//       sequence is SEQUENCE, which must be above the one of a list already in FOLDER, or
//       by default the larger of that one + 1 and the current time in seconds since 1970:
//       launchers refuse a list whose sequence is below one they accepted before.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include "base/launcher_handoff.h"
#include "base/version_marker.h"
#include "launcher/core/release_publishing.h"
#include "launcher/core/release_sequence.h"

namespace {

int Usage() {
  std::fputs(
      "usage: trevik_release_tool keygen SECRET_FILE\n"
      "       trevik_release_tool version PROGRAM\n"
      "       trevik_release_tool publish SECRET_FILE FOLDER [SEQUENCE]\n",
      stderr);
  return 2;
}

int Keygen(const char* path) {
  std::string secret;
  std::string public_key;
  if (!trevik::GenerateReleaseKeyPair(secret, public_key)) {
    std::fputs("cannot make a key pair\n", stderr);
    return 1;
  }
  const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) {
    std::fprintf(stderr, "cannot create %s: %s\n", path, std::strerror(errno));
    return 1;
  }
  secret += "\n";
  const bool written =
      write(fd, secret.data(), secret.size()) == static_cast<ssize_t>(secret.size());
  if (close(fd) != 0 || !written) {
    std::fprintf(stderr, "cannot write %s\n", path);
    return 1;
  }
  std::printf("%s\n", public_key.c_str());
  return 0;
}

int Publish(const char* secret_path, const std::string& folder, const char* sequence_text) {
  std::ifstream file(secret_path);
  std::string secret;
  std::getline(file, secret);
  while (!secret.empty() && (secret.back() == '\n' || secret.back() == '\r')) {
    secret.pop_back();
  }
  trevik::UpdateInfo info;
  info.launcher_version =
      trevik::ReadVersionText(folder + "/" + std::string(trevik::kLauncherBaseName));
  info.program_version =
      trevik::ReadVersionText(folder + "/" + std::string(trevik::kProgramBaseName));
  if (sequence_text == nullptr) {
    info.sequence =
        trevik::NextReleaseSequence(folder, static_cast<std::uint64_t>(std::time(nullptr)));
  } else if (!trevik::ParseReleaseSequence(sequence_text, info.sequence)) {
    std::fprintf(stderr, "the sequence must be a number of 1 or more: %s\n", sequence_text);
    return 2;
  }
  std::string error_text;
  if (!trevik::PublishRelease(folder, info, secret, error_text)) {
    std::fprintf(stderr, "%s\n", error_text.c_str());
    return 1;
  }
  std::fputs(trevik::ReleaseListText(info).c_str(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "keygen") == 0) {
    return Keygen(argv[2]);
  }
  if (argc == 3 && std::strcmp(argv[1], "version") == 0) {
    const std::string version = trevik::ReadVersionText(argv[2]);
    if (version.empty()) {
      std::fprintf(stderr, "%s carries no version marker\n", argv[2]);
      return 1;
    }
    std::printf("%s\n", version.c_str());
    return 0;
  }
  if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "publish") == 0) {
    return Publish(argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
  }
  return Usage();
}
