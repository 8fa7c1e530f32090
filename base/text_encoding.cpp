#include "base/text_encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

namespace trevik {
namespace {

constexpr std::size_t kIconvFailed = static_cast<std::size_t>(-1);

// One iconv conversion descriptor, closed when it goes out of scope. Opening one costs far
// more than converting a short text, so each thread keeps one per direction.
class IconvHandle {
 public:
  IconvHandle(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
  ~IconvHandle() {
    if (IsOpen()) {
      iconv_close(handle_);
    }
  }
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;

  bool IsOpen() const {
    return handle_ != reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));
  }
  iconv_t Get() const { return handle_; }

 private:
  iconv_t handle_;
};

enum class Direction { kUtf8ToCp949, kCp949ToUtf8 };

const char* TargetOf(Direction direction) {
  return direction == Direction::kUtf8ToCp949 ? "CP949" : "UTF-8";
}
const char* SourceOf(Direction direction) {
  return direction == Direction::kUtf8ToCp949 ? "UTF-8" : "CP949";
}

// Set once the thread's kept descriptors are closed (a conversion from a destructor that runs
// after them opens a descriptor of its own). Trivially destructible, so it stays readable.
thread_local bool t_kept_converters_closed = false;

struct KeptConverters {
  IconvHandle to_cp949{"CP949", "UTF-8"};
  IconvHandle to_utf8{"UTF-8", "CP949"};
  KeptConverters() = default;
  KeptConverters(const KeptConverters&) = delete;
  KeptConverters& operator=(const KeptConverters&) = delete;
  ~KeptConverters() { t_kept_converters_closed = true; }
};

// The thread's kept descriptor for the direction, back in its initial state; null when there
// is none (the platform cannot convert, or the thread's descriptors are already closed).
iconv_t KeptConverter(Direction direction) {
  if (t_kept_converters_closed) {
    return nullptr;
  }
  thread_local KeptConverters kept;
  const IconvHandle& handle = direction == Direction::kUtf8ToCp949 ? kept.to_cp949 : kept.to_utf8;
  if (!handle.IsOpen()) {
    return nullptr;
  }
  // A conversion that failed half-way may have left a shift state behind.
  iconv(handle.Get(), nullptr, nullptr, nullptr, nullptr);
  return handle.Get();
}

bool IsAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      return false;
    }
  }
  return true;
}

// Converts the whole input or nothing. iconv stops with EILSEQ at an invalid or
// unrepresentable character and with EINVAL at a character cut off by the end of the input.
bool Convert(Direction direction, std::string_view input, std::string& output) {
  output.clear();
  if (input.empty()) {
    return true;
  }
  // Both encodings hold ASCII as the same single bytes.
  if (IsAscii(input)) {
    output.assign(input);
    return true;
  }
  iconv_t converter = KeptConverter(direction);
  std::unique_ptr<IconvHandle> own;
  if (converter == nullptr) {
    own = std::make_unique<IconvHandle>(TargetOf(direction), SourceOf(direction));
    if (!own->IsOpen()) {
      return false;
    }
    converter = own->Get();
  }
  std::string buffer(input.size() * 2 + 16, '\0');
  char* in_cursor = const_cast<char*>(input.data());  // iconv does not write through it
  std::size_t in_left = input.size();
  std::size_t used = 0;
  while (in_left > 0) {
    char* out_cursor = buffer.data() + used;
    std::size_t out_left = buffer.size() - used;
    errno = 0;
    const std::size_t result = iconv(converter, &in_cursor, &in_left, &out_cursor, &out_left);
    used = buffer.size() - out_left;
    if (result == kIconvFailed) {
      if (errno != E2BIG) {
        return false;
      }
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (result != 0) {
      return false;  // an approximate (irreversible) conversion took place
    }
  }
  char* out_cursor = buffer.data() + used;
  std::size_t out_left = buffer.size() - used;
  if (iconv(converter, nullptr, nullptr, &out_cursor, &out_left) == kIconvFailed) {
    return false;
  }
  used = buffer.size() - out_left;
  buffer.resize(used);
  output = std::move(buffer);
  return true;
}

bool IsContinuation(unsigned char byte) {
  return byte >= 0x80 && byte <= 0xBF;
}

// Length of the well-formed UTF-8 character starting at pos, or 0 when it is malformed.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos) {
  const auto byte_at = [&](std::size_t index) { return static_cast<unsigned char>(text[index]); };
  const unsigned char lead = byte_at(pos);
  const std::size_t left = text.size() - pos;
  if (lead < 0x80) {
    return 1;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    return (left >= 2 && IsContinuation(byte_at(pos + 1))) ? 2 : 0;
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (left < 3) {
      return 0;
    }
    const unsigned char second = byte_at(pos + 1);
    const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
    const unsigned char high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    const bool ok = second >= low && second <= high && IsContinuation(byte_at(pos + 2));
    return ok ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (left < 4) {
      return 0;
    }
    const unsigned char second = byte_at(pos + 1);
    const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;   // no overlong forms
    const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;  // at most U+10FFFF
    const bool ok = second >= low && second <= high && IsContinuation(byte_at(pos + 2)) &&
                    IsContinuation(byte_at(pos + 3));
    return ok ? 4 : 0;
  }
  return 0;
}

// CP949 lead bytes take one trail byte; everything else stands alone.
std::size_t Cp949CharacterLength(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  const bool is_lead = lead >= 0x81 && lead <= 0xFE;
  return (is_lead && pos + 1 < text.size()) ? 2 : 1;
}

template <typename LengthOf>
std::size_t PrefixLength(std::string_view text, std::size_t max_bytes, LengthOf length_of) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t length = length_of(text, pos);
    if (length > max_bytes - pos) {
      break;
    }
    pos += length;
  }
  return pos;
}

}  // namespace

bool Utf8ToCp949(std::string_view utf8, std::string& cp949) {
  // Our own check runs first, so no leniency of the platform's decoder lets bad input pass.
  if (!IsValidUtf8(utf8)) {
    cp949.clear();
    return false;
  }
  return Convert(Direction::kUtf8ToCp949, utf8, cp949);
}

bool Cp949ToUtf8(std::string_view cp949, std::string& utf8) {
  return Convert(Direction::kCp949ToUtf8, cp949, utf8);
}

bool IsValidUtf8(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t length = Utf8SequenceLength(text, pos);
    if (length == 0) {
      return false;
    }
    pos += length;
  }
  return true;
}

std::size_t Utf8PrefixLength(std::string_view text, std::size_t max_bytes) {
  return PrefixLength(text, max_bytes, [](std::string_view t, std::size_t pos) {
    const std::size_t length = Utf8SequenceLength(t, pos);
    return length == 0 ? std::size_t{1} : length;
  });
}

std::size_t Cp949PrefixLength(std::string_view text, std::size_t max_bytes) {
  return PrefixLength(text, max_bytes, Cp949CharacterLength);
}

std::size_t Utf8PrefixLengthForCp949Width(std::string_view utf8, std::size_t max_cp949_bytes) {
  std::string cp949;
  if (Utf8ToCp949(utf8, cp949) && cp949.size() <= max_cp949_bytes) {
    return utf8.size();  // the common case: the whole text fits
  }
  std::size_t pos = 0;
  std::size_t width = 0;
  while (pos < utf8.size()) {
    std::size_t length = Utf8SequenceLength(utf8, pos);
    std::size_t character_width = 1;
    if (length == 0) {
      length = 1;  // a malformed byte stands alone
    } else if (length > 1) {
      std::string converted;
      const bool held = Utf8ToCp949(utf8.substr(pos, length), converted);
      character_width = held ? converted.size() : length;
    }
    if (character_width > max_cp949_bytes - width) {
      break;
    }
    width += character_width;
    pos += length;
  }
  return pos;
}

std::string_view CutUtf8(std::string_view text, std::size_t max_bytes) {
  return text.substr(0, Utf8PrefixLength(text, max_bytes));
}

std::string_view CutCp949(std::string_view text, std::size_t max_bytes) {
  return text.substr(0, Cp949PrefixLength(text, max_bytes));
}

std::string_view CutUtf8ToCp949Width(std::string_view utf8, std::size_t max_cp949_bytes) {
  return utf8.substr(0, Utf8PrefixLengthForCp949Width(utf8, max_cp949_bytes));
}

std::size_t CopyUtf8ToField(std::string_view text, char* field, std::size_t field_size) {
  if (field == nullptr || field_size == 0) {
    return 0;
  }
  const std::size_t length = Utf8PrefixLength(text, field_size - 1);
  if (length > 0) {
    std::memcpy(field, text.data(), length);
  }
  std::memset(field + length, 0, field_size - length);
  return length;
}

}  // namespace trevik
