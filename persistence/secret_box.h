#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace trevik {

// Protects short secrets (passwords) for storage with a key that only the current user can
// read. The stored text is "tvs1:" followed by base64 of nonce and ciphertext
// (XSalsa20-Poly1305).
//
// Key file rules:
// - a missing key file is created with 32 random bytes, mode 0600, in a folder created 0700;
// - an existing key file is used only when it is a regular file (not a symbolic link) owned
//   by the current user, with no group or other permission bits, holding exactly 32 bytes;
//   anything else (empty, wrong size, readable by others, another owner) is refused and is
//   never replaced, so protecting fails and every stored value reads as empty.
class SecretBox {
 public:
  // $XDG_CONFIG_HOME/trevik/secret.key, else $HOME/.config/trevik/secret.key; empty when
  // neither variable names an absolute folder.
  static std::filesystem::path DefaultKeyFile();

  explicit SecretBox(std::filesystem::path key_file);
  ~SecretBox();
  SecretBox(const SecretBox&) = delete;
  SecretBox& operator=(const SecretBox&) = delete;

  // Stored form of a clear text. An empty text stays empty. False (stored left empty) when
  // the key cannot be used.
  bool Protect(std::string_view clear, std::string& stored);

  // Clear text of a stored value. Empty when the value is empty, was not made by Protect
  // with this key (another user's key, damaged text, a clear text from an older version) or
  // when the key cannot be used.
  std::string Open(std::string_view stored);

  // True when the key is loaded or could be loaded or created now.
  bool KeyUsable() { return LoadKey(); }

 private:
  bool LoadKey();
  bool ReadKeyFile();
  bool CreateKeyFile();

  std::filesystem::path key_file_;
  std::array<unsigned char, 32> key_{};
  bool key_loaded_ = false;
};

}  // namespace trevik
