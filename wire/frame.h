#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace trevik::wire {

// A frame on the wire: a 4-byte big-endian length of what follows, a type byte, a 2-byte
// big-endian count of fields, and each field as a 4-byte big-endian length and its bytes.
// Fields are bytes: texts pass through as they are (CP949 included), numbers as decimal text.
enum class FrameType : std::uint8_t {
  kHello = 1,    // client: magic, protocol version, account, token
  kWelcome = 2,  // server: protocol version, market clock
  kRefused = 3,  // server: why the connection is closed
  kCall = 4,     // client: a call of the control, its name first
  kEvent = 5,    // server: an event of the control with the data read during it
  kClock = 6,    // server: the market clock moved to this second
};

inline constexpr std::size_t kFrameHeaderBytes = 4;
// No frame may be longer than this (a chart page of many rows stays far below it).
inline constexpr std::size_t kMaxFrameBytes = std::size_t{8} << 20;
inline constexpr std::size_t kMaxFields = 65535;

struct Frame {
  FrameType type = FrameType::kCall;
  std::vector<std::string> fields;
};

// Whether a type byte names a frame type.
bool KnownFrameType(std::uint8_t type);

// The frame's bytes; false when it has too many fields or would pass the size limit.
bool EncodeFrame(const Frame& frame, std::string& out);

// Reads frames out of a byte stream as it arrives. Once it found a malformed frame it stays
// failed and says why; a frame longer than the limit is refused from its header, before any
// of it is kept.
class FrameReader {
 public:
  enum class Result { kFrame, kNeedMore, kMalformed };

  explicit FrameReader(std::size_t max_frame_bytes = kMaxFrameBytes)
      : max_frame_bytes_(max_frame_bytes) {}

  void Append(std::string_view bytes);
  // The next whole frame moved into `frame`.
  Result Next(Frame& frame);
  const std::string& error() const { return error_; }
  std::size_t buffered() const { return buffer_.size() - consumed_; }

 private:
  Result Fail(std::string reason);

  std::size_t max_frame_bytes_;
  std::string buffer_;
  std::size_t consumed_ = 0;
  std::string error_;
};

// Reads one frame's body (the bytes after the length); false with the reason when it is not
// well formed.
bool DecodeFrameBody(std::string_view body, Frame& frame, std::string& error);

}  // namespace trevik::wire
