/*
 * Checks the release manifest: one sequence line, one version line and one or more file lines,
 * each with a name, a size and a lowercase hex SHA-256. ParseReleaseManifest reads the text
 * strictly, and ReleaseManifestText writes a parsed manifest back byte for byte.
 * VerifyReleaseManifest accepts the text only with a detached libsodium signature made with the
 * given hex public key, and leaves no files in the manifest when it refuses. DescribeFile and
 * MatchManifestFile tie an entry to a file on disk. FindReleaseKeyMarker picks the release key out
 * of a program's bytes.
 */
#include "base/release_manifest.h"

#include <sodium.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "base/release_signature.h"
#include "base/version_marker.h"

namespace trevik {
namespace {

// These are well-formed digest fields: 64 lowercase hex characters each.
const std::string kDigestA(64, 'a');
const std::string kDigestB(64, 'b');

TEST(ReleaseManifestTest, ReadsOnlyWellFormedManifests) {
  const std::string good = "sequence 7\nversion 1,0,0,3\nfile trevik_launcher 10 " + kDigestA +
                           "\nfile trevik 20 " + kDigestB + "\n";
  // The second row shows that CRLF endings are accepted and that the sequence may reach the
  // largest uint64. Refused rows: a missing or repeated line, a sequence that is zero, has a
  // leading zero or passes uint64, a version with three parts, a name given twice or holding a
  // path, a negative size, an uppercase or short digest, a doubled space, and a line of unknown
  // kind.
  const struct {
    std::string text;
    bool valid;
  } cases[] = {
      {good, true},
      {"sequence 18446744073709551615\r\nversion 1,0,0,3\r\nfile trevik 0 " + kDigestA + "\r\n",
       true},
      {"version 1,0,0,3\nfile trevik 1 " + kDigestA + "\n", false},  // no sequence
      {"sequence 7\nfile trevik 1 " + kDigestA + "\n", false},       // no version
      {"sequence 7\nversion 1,0,0,3\n", false},                      // no file
      {"sequence 0\nversion 1,0,0,3\nfile trevik 1 " + kDigestA + "\n", false},
      {"sequence 07\nversion 1,0,0,3\nfile trevik 1 " + kDigestA + "\n", false},
      {"sequence 18446744073709551616\nversion 1,0,0,3\nfile trevik 1 " + kDigestA + "\n", false},
      {"sequence 7\nsequence 8\nversion 1,0,0,3\nfile trevik 1 " + kDigestA + "\n", false},
      {"sequence 7\nversion 1,0,0\nfile trevik 1 " + kDigestA + "\n", false},
      {"sequence 7\nversion 1,0,0,3\nfile trevik 1 " + kDigestA + "\nfile trevik 1 " + kDigestB +
           "\n",
       false},  // twice
      {"sequence 7\nversion 1,0,0,3\nfile ../trevik 1 " + kDigestA + "\n", false},
      {"sequence 7\nversion 1,0,0,3\nfile sub/trevik 1 " + kDigestA + "\n", false},
      {"sequence 7\nversion 1,0,0,3\nfile trevik -1 " + kDigestA + "\n", false},
      {"sequence 7\nversion 1,0,0,3\nfile trevik 1 " + std::string(64, 'A') + "\n", false},
      {"sequence 7\nversion 1,0,0,3\nfile trevik 1 " + kDigestA.substr(1) + "\n", false},
      {"sequence 7\nversion 1,0,0,3\nfile trevik  1 " + kDigestA + "\n", false},
      {"sequence 7\nversion 1,0,0,3\nfile trevik 1 " + kDigestA + "\nnotes here\n", false},
  };
  for (const auto& c : cases) {
    ReleaseManifest manifest;
    std::string error_text;
    EXPECT_EQ(ParseReleaseManifest(c.text, manifest, error_text), c.valid) << c.text;
    // Every refusal must also set an error text.
    if (!c.valid) {
      EXPECT_FALSE(error_text.empty()) << c.text;
      EXPECT_TRUE(manifest.files.empty()) << "nothing of a refused manifest is kept";
    }
  }
  ReleaseManifest manifest;
  std::string error_text;
  ASSERT_TRUE(ParseReleaseManifest(good, manifest, error_text)) << error_text;
  EXPECT_EQ(manifest.sequence, 7u);
  EXPECT_EQ(manifest.version, "1,0,0,3");
  ASSERT_NE(manifest.Find("trevik"), nullptr);
  EXPECT_EQ(manifest.Find("trevik")->size, 20u);
  EXPECT_EQ(manifest.Find("trevik")->sha256, kDigestB);
  EXPECT_EQ(manifest.Find("other"), nullptr);
  // Writing the parsed manifest back must give the input exactly, with the file order kept.
  EXPECT_EQ(ReleaseManifestText(manifest), good);
}

TEST(ReleaseManifestTest, OnlyTheReleaseKeysSignatureIsAccepted) {
  // sodium_init returns 0, or 1 when already initialized, and -1 on failure.
  ASSERT_GE(sodium_init(), 0);
  unsigned char public_key[crypto_sign_PUBLICKEYBYTES];
  unsigned char secret_key[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(public_key, secret_key);
  const std::string text = "sequence 1\nversion 1,0,0,0\nfile trevik 3 " + kDigestA + "\n";
  unsigned char signature[crypto_sign_BYTES];
  // The detached signature covers exactly the manifest bytes. The signature file is its hex text
  // plus a newline, and the key is passed as hex text too.
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(text.data()),
                       text.size(), secret_key);
  const std::string signature_file = HexText(signature, sizeof signature) + "\n";
  const std::string key = HexText(public_key, sizeof public_key);
  ReleaseManifest manifest;
  std::string error_text;
  EXPECT_TRUE(VerifyReleaseManifest(text, signature_file, key, manifest, error_text)) << error_text;
  // An appended line breaks the signature, and the manifest, filled by the call before, must then
  // be empty.
  EXPECT_FALSE(VerifyReleaseManifest(text + "file x 1 " + kDigestB + "\n", signature_file, key,
                                     manifest, error_text));
  EXPECT_TRUE(manifest.files.empty());
  // An empty key is refused with a message that names the missing release key.
  EXPECT_FALSE(VerifyReleaseManifest(text, signature_file, "", manifest, error_text));
  EXPECT_NE(error_text.find("no release key"), std::string::npos);
  unsigned char other_public[crypto_sign_PUBLICKEYBYTES];
  // A fresh pair gives a public key that did not sign the text. Its secret overwrites the first
  // one, which is no longer used.
  crypto_sign_keypair(other_public, secret_key);
  EXPECT_FALSE(VerifyReleaseManifest(
      text, signature_file, HexText(other_public, sizeof other_public), manifest, error_text));
}

// The entry comes from a three-byte file. "abd" keeps the size, so only the digest can differ.
// "abcd" changes the size, which is reported as such. After removal, matching reports the file
// missing, and describing it fails.
TEST(ReleaseManifestTest, LocalFilesAreComparedBySizeThenDigest) {
  const std::string path = testing::TempDir() + "release_manifest_file";
  // The temporary stream closes at the end of the statement, so the bytes are on disk before they
  // are read.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "abc";
  ManifestFile entry;
  std::string error_text;
  ASSERT_TRUE(DescribeFile(path, "trevik", entry, error_text)) << error_text;
  EXPECT_EQ(entry.size, 3u);
  EXPECT_EQ(entry.sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(MatchManifestFile(path, entry), ManifestMatch::kMatches);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "abd";
  EXPECT_EQ(MatchManifestFile(path, entry), ManifestMatch::kDigestDiffers);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "abcd";
  EXPECT_EQ(MatchManifestFile(path, entry), ManifestMatch::kSizeDiffers);
  std::remove(path.c_str());
  EXPECT_EQ(MatchManifestFile(path, entry), ManifestMatch::kMissing);
  EXPECT_FALSE(DescribeFile(path, "trevik", entry, error_text));
}

TEST(ReleaseKeyMarkerTest, FoundInAProgramsBytes) {
  const std::string key(64, 'c');
  const struct {
    std::string bytes;
    KeyMarker marker;
    std::string key;
  } cases[] = {
      {std::string("x\0TREVIK_RELEASE_KEY=", 21) + key + std::string(1, '\0'), KeyMarker::kKey,
       key},
      {"# TREVIK_RELEASE_KEY=" + key + "\n", KeyMarker::kKey, key},
      {std::string("TREVIK_RELEASE_KEY=none\0", 24), KeyMarker::kNoKey, ""},
      {std::string("TREVIK_RELEASE_KEY=\0 then TREVIK_RELEASE_KEY=", 45) + key + "\n",
       KeyMarker::kKey, key},  // the reading code's own prefix text comes first
      {"TREVIK_RELEASE_KEY=" + key.substr(1) + "\n", KeyMarker::kAbsent, ""},
      {"TREVIK_RELEASE_KEY=" + key + "d\n", KeyMarker::kAbsent, ""},
      {"TREVIK_RELEASE_KEY=nonesuch", KeyMarker::kAbsent, ""},
      {"no marker", KeyMarker::kAbsent, ""},
  };
  for (const auto& c : cases) {
    std::string found;
    // found stays empty unless a key is taken.
    EXPECT_EQ(FindReleaseKeyMarker(c.bytes, found), c.marker) << c.bytes;
    EXPECT_EQ(found, c.key) << c.bytes;
  }
}

}  // namespace
}  // namespace trevik
