#include "launcher/core/release_publishing.h"

#include <sodium.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "base/launcher_handoff.h"
#include "base/release_signature.h"
#include "base/version_marker.h"
#include "launcher/core/atomic_write.h"

namespace trevik {
namespace {

// The sequence of the list already in the folder; 0 when there is none.
std::uint64_t PublishedSequence(const std::string& folder) {
  std::ifstream file(folder + "/" + kReleaseListName, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  UpdateInfo info;
  return ParseReleaseList(content.str(), info) ? info.sequence : 0;
}

bool CheckReleaseInfo(const std::string& folder, const UpdateInfo& info, std::string& error_text) {
  if (!IsVersionText(info.launcher_version) || !IsVersionText(info.program_version)) {
    error_text =
        "the versions must be four numbers joined by \",\" (a program without a version "
        "marker has none)";
    return false;
  }
  if (const std::uint64_t published = PublishedSequence(folder); info.sequence <= published) {
    error_text = "the sequence must be above " + std::to_string(published) + ", the one of " +
                 folder + "/" + kReleaseListName;
    return false;
  }
  return true;
}

}  // namespace

std::uint64_t NextReleaseSequence(const std::string& folder, std::uint64_t now_seconds) {
  return std::max(PublishedSequence(folder) + 1, now_seconds);
}

bool GenerateReleaseKeyPair(std::string& secret_hex, std::string& public_hex) {
  if (sodium_init() < 0) {
    return false;
  }
  unsigned char public_key[crypto_sign_PUBLICKEYBYTES];
  unsigned char secret_key[crypto_sign_SECRETKEYBYTES];
  if (crypto_sign_keypair(public_key, secret_key) != 0) {
    return false;
  }
  public_hex = HexText(public_key, sizeof public_key);
  secret_hex = HexText(secret_key, sizeof secret_key);
  sodium_memzero(secret_key, sizeof secret_key);
  return true;
}

bool SignReleaseText(const std::string& message, const std::string& secret_hex,
                     std::string& signature_file) {
  if (sodium_init() < 0) {
    return false;
  }
  unsigned char secret_key[crypto_sign_SECRETKEYBYTES];
  std::string_view hex = secret_hex;
  while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r')) {
    hex.remove_suffix(1);
  }
  if (!ParseHex(hex, secret_key, sizeof secret_key)) {
    return false;
  }
  unsigned char signature[crypto_sign_BYTES];
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size(), secret_key);
  sodium_memzero(secret_key, sizeof secret_key);
  signature_file = HexText(signature, sizeof signature) + "\n";
  return true;
}

bool PublishProgram(const std::string& folder, const std::string& name,
                    const std::string& secret_hex, std::string& error_text) {
  const std::string path = folder + "/" + name;
  std::string digest;
  if (!Sha256OfFile(path, digest)) {
    error_text = "cannot read " + path;
    return false;
  }
  if (ReadVersionText(path).empty()) {
    error_text = path + " carries no version marker";
    return false;
  }
  const std::string digest_file = DigestFileText(digest, name);
  std::string signature;
  if (!SignReleaseText(digest_file, secret_hex, signature)) {
    error_text = "the secret key is not 128 hex digits";
    return false;
  }
  return WriteFileAtomically(path + ".sha256", digest_file, 0644, error_text) &&
         WriteFileAtomically(path + ".sha256.sig", signature, 0644, error_text);
}

bool PublishReleaseList(const std::string& folder, const UpdateInfo& info,
                        const std::string& secret_hex, std::string& error_text) {
  if (!CheckReleaseInfo(folder, info, error_text)) {
    return false;
  }
  const std::string list = ReleaseListText(info);
  std::string signature;
  if (!SignReleaseText(list, secret_hex, signature)) {
    error_text = "the secret key is not 128 hex digits";
    return false;
  }
  const std::string path = folder + "/" + kReleaseListName;
  return WriteFileAtomically(path, list, 0644, error_text) &&
         WriteFileAtomically(path + ".sig", signature, 0644, error_text);
}

bool PublishRelease(const std::string& folder, const UpdateInfo& info,
                    const std::string& secret_hex, std::string& error_text) {
  return CheckReleaseInfo(folder, info, error_text) &&
         PublishProgram(folder, std::string(kLauncherBaseName), secret_hex, error_text) &&
         PublishProgram(folder, std::string(kProgramBaseName), secret_hex, error_text) &&
         PublishReleaseList(folder, info, secret_hex, error_text);
}

}  // namespace trevik
