// trevik_release_tool: makes the release key pair and signs what is published.
//
//   trevik_release_tool keygen SECRET_FILE
//       writes a new secret key (mode 0600) and prints the public key for
//       -DTREVIK_RELEASE_PUBLIC_KEY=...
//   trevik_release_tool version PROGRAM
//       prints the version text carried by a program file
//   trevik_release_tool publish SECRET_FILE OUT_FOLDER LAUNCHER PROGRAM [SEQUENCE]
//       checks the built launcher and trading program (one version, the release key of
//       SECRET_FILE built in, a version never published before with other contents), then
//       copies them into OUT_FOLDER as trevik_launcher and trevik and writes the signed
//       release manifest (release.txt.sig, then release.txt) last. The manifest's sequence is
//       SEQUENCE, which must be above the one of a manifest already in OUT_FOLDER, or by
//       default the larger of that one + 1 and the current time in seconds since 1970:
//       launchers refuse a manifest whose sequence is below one they accepted before.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "base/launcher_handoff.h"
#include "base/version_marker.h"
#include "launcher/core/release_publishing.h"
#include "launcher/core/release_sequence.h"

namespace {

int Usage() {
  std::fputs(
      "usage: trevik_release_tool keygen SECRET_FILE\n"
      "       trevik_release_tool version PROGRAM\n"
      "       trevik_release_tool publish SECRET_FILE OUT_FOLDER LAUNCHER PROGRAM [SEQUENCE]\n",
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

int Publish(const char* secret_path, const std::string& folder, const char* launcher,
            const char* program, const char* sequence_text) {
  std::ifstream file(secret_path);
  std::string secret;
  std::getline(file, secret);
  std::uint64_t sequence = 0;
  if (sequence_text == nullptr) {
    sequence = trevik::NextReleaseSequence(folder, static_cast<std::uint64_t>(std::time(nullptr)));
  } else if (!trevik::ParseReleaseSequence(sequence_text, sequence)) {
    std::fprintf(stderr, "the sequence must be a number of 1 or more: %s\n", sequence_text);
    return 2;
  }
  if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "cannot make %s: %s\n", folder.c_str(), std::strerror(errno));
    return 1;
  }
  const std::vector<trevik::ReleaseProgram> programs = {
      {std::string(trevik::kLauncherBaseName), launcher},
      {std::string(trevik::kProgramBaseName), program}};
  trevik::ReleaseManifest published;
  std::string error_text;
  const bool ok = trevik::PublishRelease(folder, programs, sequence, secret, published, error_text);
  std::fill(secret.begin(), secret.end(), '\0');
  if (!ok) {
    std::fprintf(stderr, "%s\n", error_text.c_str());
    return 1;
  }
  std::fputs(trevik::ReleaseManifestText(published).c_str(), stdout);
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
  if ((argc == 6 || argc == 7) && std::strcmp(argv[1], "publish") == 0) {
    return Publish(argv[2], argv[3], argv[4], argv[5], argc == 7 ? argv[6] : nullptr);
  }
  return Usage();
}
