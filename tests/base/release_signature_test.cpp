/*
 * Checks the release signing primitives. Sha256OfFile gives a file's digest as lowercase hex and
 * fails for a missing file. SignatureMatches checks a detached libsodium signature, given as hex
 * text, over the exact message bytes. ParseReleasePublicKey reads a hex public key.
 */
#include "base/release_signature.h"

#include <sodium.h>

#include <gtest/gtest.h>

#include <string>

namespace trevik {
namespace {

TEST(ReleaseSignatureTest, Sha256OfAKnownText) {
  const std::string path = testing::TempDir() + "release_signature_abc";
  {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fputs("abc", file);
    std::fclose(file);
  }
  std::string hex;
  ASSERT_TRUE(Sha256OfFile(path, hex));
  EXPECT_EQ(hex, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  std::remove(path.c_str());
  EXPECT_FALSE(Sha256OfFile(path, hex));
}

TEST(ReleaseSignatureTest, SignatureOverTheWholeText) {
  ASSERT_GE(sodium_init(), 0);
  ReleasePublicKey key{};
  unsigned char secret[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(key.data(), secret);
  const std::string message = "trevik_launcher 1,0,0,3\ntrevik 1,0,0,12\n";
  unsigned char signature[crypto_sign_BYTES];
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size(), secret);
  const std::string file = HexText(signature, sizeof signature) + "\n";
  EXPECT_TRUE(SignatureMatches(message, file, key));
  // Only the first 128 hex characters, the 64 signature bytes, count, so the newline may be
  // dropped but 126 characters are too few.
  EXPECT_TRUE(SignatureMatches(message, file.substr(0, 128), key));
  EXPECT_FALSE(SignatureMatches(message + " ", file, key));
  EXPECT_FALSE(SignatureMatches(message, file.substr(0, 126), key));
  std::string flipped = file;
  // Changing the first hex digit changes the signature's first byte, so the check must fail.
  flipped[0] = flipped[0] == '0' ? '1' : '0';
  EXPECT_FALSE(SignatureMatches(message, flipped, key));
  ReleasePublicKey parsed{};
  EXPECT_TRUE(ParseReleasePublicKey(HexText(key.data(), key.size()), parsed));
  EXPECT_EQ(parsed, key);
  // Empty text and non-hex characters must both be refused.
  EXPECT_FALSE(ParseReleasePublicKey("", parsed));
  EXPECT_FALSE(ParseReleasePublicKey(std::string(64, 'z'), parsed));
}

}  // namespace
}  // namespace trevik
