/*
 * Produces signed releases: it checks built programs, copies them into an output folder and writes
 * a manifest signed with an Ed25519 secret key through libsodium. Secret keys travel as hex text;
 * each function that needs one parses it into a stack buffer, uses it and wipes the buffer with
 * sodium_memzero. PublishRelease runs every check before writing anything, then copies the
 * programs, rereads the copies against the manifest, and writes the signature and manifest only
 * after that.
 */
#include "launcher/core/release_publishing.h"

#include <sodium.h>

#include "base/atomic_file.h"
#include "base/release_signature.h"
#include "base/version_marker.h"
#include "base/whole_file.h"

namespace trevik {
namespace {

// Drops trailing LF and CR characters, so a secret read from a file together with its line end
// still parses.
std::string_view WithoutLineEnds(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

bool ReadSecret(const std::string& secret_hex,
                unsigned char (&secret_key)[crypto_sign_SECRETKEYBYTES]) {
  // sodium_init returns 0 or 1 on success and a negative value on failure; the hex is parsed into
  // the whole crypto_sign_SECRETKEYBYTES buffer.
  return sodium_init() >= 0 && ParseHex(WithoutLineEnds(secret_hex), secret_key, sizeof secret_key);
}

// The manifest already published in the folder; false when there is none (or it is not one).
bool PublishedManifest(const std::string& folder, ReleaseManifest& manifest) {
  // A manifest that cannot be read or parsed counts as none; its parse error is dropped.
  std::string text;
  std::string ignored;
  return ReadWholeFile(folder + "/" + kManifestName, text) &&
         ParseReleaseManifest(text, manifest, ignored);
}

// The program's part of the manifest, with its checks.
bool DescribeProgram(const ReleaseProgram& program, const std::string& public_hex,
                     ManifestFile& entry, std::string& version, std::string& error_text) {
  // The checks run in this order and the first failure names the program: file name, version
  // marker, release key marker, then the file's own description.
  if (!IsManifestFileName(program.name)) {
    error_text = "\"" + program.name + "\" is not a file name";
    return false;
  }
  version = ReadVersionText(program.path);
  if (version.empty()) {
    error_text = program.path + " carries no version marker";
    return false;
  }
  std::string key_hex;
  switch (ReadReleaseKeyMarker(program.path, key_hex)) {
    case KeyMarker::kKey:
      // The marker's hex is compared as text with the public key derived from the signing secret.
      if (key_hex != public_hex) {
        error_text = program.path + " was built with another release key (" + key_hex +
                     "); rebuild it with -DTREVIK_RELEASE_PUBLIC_KEY=" + public_hex;
        return false;
      }
      break;
    case KeyMarker::kNoKey:
    case KeyMarker::kAbsent:
      error_text = program.path + " was built without a release key: it would never accept an " +
                   "update. Rebuild it with -DTREVIK_RELEASE_PUBLIC_KEY=" + public_hex;
      return false;
  }
  return DescribeFile(program.path, program.name, entry, error_text);
}

// Equal when both list the same number of files and each file of a is in b with the same size and
// SHA-256; version and sequence are not compared.
bool SameFiles(const ReleaseManifest& a, const ReleaseManifest& b) {
  if (a.files.size() != b.files.size()) {
    return false;
  }
  for (const ManifestFile& file : a.files) {
    const ManifestFile* other = b.Find(file.name);
    if (other == nullptr || other->size != file.size || other->sha256 != file.sha256) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::uint64_t NextReleaseSequence(const std::string& folder, std::uint64_t now_seconds) {
  ReleaseManifest published;
  const std::uint64_t last = PublishedManifest(folder, published) ? published.sequence : 0;
  // The larger of last + 1 and now_seconds: a published 1700 with now 1000 gives 1701, a published
  // 5 with now 1000 gives 1000; with no manifest last is 0, so the result is at least 1.
  return last + 1 > now_seconds ? last + 1 : now_seconds;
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
  // Only the binary key on the stack is wiped; the hex copy in secret_hex belongs to the caller.
  sodium_memzero(secret_key, sizeof secret_key);
  return true;
}

bool PublicKeyOfSecret(const std::string& secret_hex, std::string& public_hex) {
  unsigned char secret_key[crypto_sign_SECRETKEYBYTES];
  if (!ReadSecret(secret_hex, secret_key)) {
    return false;
  }
  unsigned char public_key[crypto_sign_PUBLICKEYBYTES];
  // A libsodium Ed25519 secret key holds its public key, so the public half is recovered without
  // signing anything.
  const bool ok = crypto_sign_ed25519_sk_to_pk(public_key, secret_key) == 0;
  // Wiped before the result is checked, so neither outcome leaves the key on the stack.
  sodium_memzero(secret_key, sizeof secret_key);
  if (ok) {
    public_hex = HexText(public_key, sizeof public_key);
  }
  return ok;
}

bool SignReleaseText(const std::string& message, const std::string& secret_hex,
                     std::string& signature_file) {
  unsigned char secret_key[crypto_sign_SECRETKEYBYTES];
  if (!ReadSecret(secret_hex, secret_key)) {
    return false;
  }
  unsigned char signature[crypto_sign_BYTES];
  // A detached signature over the exact message bytes; the null pointer skips reporting its
  // length, which is crypto_sign_BYTES.
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size(), secret_key);
  sodium_memzero(secret_key, sizeof secret_key);
  signature_file = HexText(signature, sizeof signature) + "\n";
  return true;
}

bool WriteSignedManifest(const std::string& folder, const ReleaseManifest& manifest,
                         const std::string& secret_hex, std::string& error_text) {
  // The text is built once, then both signed and written, so the signature covers exactly the
  // bytes on disk.
  const std::string text = ReleaseManifestText(manifest);
  std::string signature;
  if (!SignReleaseText(text, secret_hex, signature)) {
    // SignReleaseText fails only when the secret does not parse, hence this reason.
    error_text = "the secret key is not 128 hex digits";
    return false;
  }
  // The signature is written before the manifest, the same order the uploads follow; if the
  // manifest write fails, the previous manifest stays in place.
  return WriteFileAtomically(folder + "/" + kManifestSignatureName, signature, {.mode = 0644},
                             error_text) &&
         WriteFileAtomically(folder + "/" + kManifestName, text, {.mode = 0644}, error_text);
}

bool PublishRelease(const std::string& out_folder, const std::vector<ReleaseProgram>& programs,
                    std::uint64_t sequence, const std::string& secret_hex,
                    ReleaseManifest& published, std::string& error_text) {
  // Cleared first, so on any failure the caller is left with an empty manifest.
  published = ReleaseManifest{};
  std::string public_hex;
  // The public key derived here is the one every program's key marker must match.
  if (!PublicKeyOfSecret(secret_hex, public_hex)) {
    error_text = "the secret key is not 128 hex digits";
    return false;
  }
  if (programs.empty()) {
    error_text = "nothing to publish";
    return false;
  }
  ReleaseManifest manifest;
  manifest.sequence = sequence;
  for (const ReleaseProgram& program : programs) {
    ManifestFile entry;
    std::string version;
    if (!DescribeProgram(program, public_hex, entry, version, error_text)) {
      return false;
    }
    if (manifest.Find(entry.name) != nullptr) {
      error_text = entry.name + " is given twice";
      return false;
    }
    // The first program sets the release version; every later one must carry the same.
    if (!manifest.version.empty() && version != manifest.version) {
      error_text = program.path + " carries version " + version + ", the others " +
                   manifest.version + ": a release has one version";
      return false;
    }
    manifest.version = version;
    manifest.files.push_back(std::move(entry));
  }
  ReleaseManifest before;
  if (PublishedManifest(out_folder, before)) {
    // Strictly above: the same sequence is refused again, even for identical contents.
    if (sequence <= before.sequence) {
      error_text = "the sequence must be above " + std::to_string(before.sequence) +
                   ", the one of " + out_folder + "/" + kManifestName;
      return false;
    }
    // The same version with identical files may be published again under a new sequence.
    if (before.version == manifest.version && !SameFiles(before, manifest)) {
      error_text = "version " + manifest.version +
                   " was already published with other contents; raise the version in the "
                   "VERSION file and build again";
      return false;
    }
  } else if (sequence == 0) {
    // With nothing published only 0 needs refusing; otherwise 0 already fails the check above.
    error_text = "the sequence must be 1 or more";
    return false;
  }
  // Copying starts only once every check has passed; a failure part way leaves earlier copies in
  // the folder, but no new manifest names them.
  for (const ReleaseProgram& program : programs) {
    std::string bytes;
    if (!ReadWholeFile(program.path, bytes) ||
        !WriteFileAtomically(out_folder + "/" + program.name, bytes, {.mode = 0755}, error_text)) {
      // A failed read sets no text of its own, so an empty error_text means the read is what
      // failed.
      if (error_text.empty()) {
        error_text = "cannot read " + program.path;
      }
      return false;
    }
  }
  // The copies are checked again: the manifest describes what was written.
  for (const ManifestFile& entry : manifest.files) {
    // Each copy is compared with the entry made from its source, so a source that changed between
    // being described and being read is caught here.
    if (MatchManifestFile(out_folder + "/" + entry.name, entry) != ManifestMatch::kMatches) {
      error_text = out_folder + "/" + entry.name + " changed while it was copied";
      return false;
    }
  }
  if (!WriteSignedManifest(out_folder, manifest, secret_hex, error_text)) {
    return false;
  }
  // Filled only after the signed manifest is on disk.
  published = std::move(manifest);
  return true;
}

}  // namespace trevik
