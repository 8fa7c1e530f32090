/*
 * Encodes and decodes the length-prefixed frames laid out in frame.h. EncodeFrame appends one
 * frame to an output string; DecodeFrameBody checks one body and splits it into fields;
 * FrameReader buffers stream bytes from Append and hands out whole frames through Next, with
 * consumed_ marking how far its buffer has been read. The reader's first malformed frame fills
 * error_, after which Append drops incoming bytes and Next keeps returning kMalformed.
 */
#include "wire/frame.h"

#include <utility>

namespace trevik::wire {
namespace {

// Big-endian: 0x01020304 is written as the bytes 01 02 03 04.
void PutU32(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>((value >> 24) & 0xff));
  out.push_back(static_cast<char>((value >> 16) & 0xff));
  out.push_back(static_cast<char>((value >> 8) & 0xff));
  out.push_back(static_cast<char>(value & 0xff));
}

// The caller must make sure four bytes exist from at; going through unsigned char keeps bytes
// above 0x7f from sign-extending into the high bits.
std::uint32_t GetU32(std::string_view bytes, std::size_t at) {
  return (std::uint32_t{static_cast<unsigned char>(bytes[at])} << 24) |
         (std::uint32_t{static_cast<unsigned char>(bytes[at + 1])} << 16) |
         (std::uint32_t{static_cast<unsigned char>(bytes[at + 2])} << 8) |
         std::uint32_t{static_cast<unsigned char>(bytes[at + 3])};
}

}  // namespace

// The frame types are the contiguous values 1 to 6, so a range check is enough.
bool KnownFrameType(std::uint8_t type) {
  return type >= static_cast<std::uint8_t>(FrameType::kHello) &&
         type <= static_cast<std::uint8_t>(FrameType::kClock);
}

bool EncodeFrame(const Frame& frame, std::string& out) {
  if (frame.fields.size() > kMaxFields) {
    return false;
  }
  // The body counts the type byte, the 2-byte field count and 4 length bytes per field: the fields
  // "ab" and "" give 3 + 6 + 4 = 13, and a 17-byte frame with its header.
  std::size_t body = 3;
  for (const std::string& field : frame.fields) {
    body += 4 + field.size();
  }
  // The limit applies to the body alone; the 4-byte length header is not counted, matching what
  // FrameReader compares against.
  if (body > kMaxFrameBytes) {
    return false;
  }
  // Bytes are appended to out, not replacing it, so several frames can be encoded into one send
  // buffer.
  out.reserve(out.size() + kFrameHeaderBytes + body);
  PutU32(out, static_cast<std::uint32_t>(body));
  out.push_back(static_cast<char>(frame.type));
  out.push_back(static_cast<char>((frame.fields.size() >> 8) & 0xff));
  out.push_back(static_cast<char>(frame.fields.size() & 0xff));
  for (const std::string& field : frame.fields) {
    PutU32(out, static_cast<std::uint32_t>(field.size()));
    out.append(field);
  }
  return true;
}

bool DecodeFrameBody(std::string_view body, Frame& frame, std::string& error) {
  if (body.size() < 3) {
    error = "a frame of " + std::to_string(body.size()) + " bytes is shorter than its header";
    return false;
  }
  // On a failure after the type check, frame may already hold the type and the fields read so far.
  const auto type = static_cast<std::uint8_t>(body[0]);
  if (!KnownFrameType(type)) {
    error = "unknown frame type " + std::to_string(type);
    return false;
  }
  const std::size_t count = (std::size_t{static_cast<unsigned char>(body[1])} << 8) |
                            std::size_t{static_cast<unsigned char>(body[2])};
  // Each field takes at least its length: a count the body cannot hold is refused before
  // anything is allocated for it.
  if (count > (body.size() - 3) / 4) {
    error = "a frame claims " + std::to_string(count) + " fields in " +
            std::to_string(body.size()) + " bytes";
    return false;
  }
  frame.type = static_cast<FrameType>(type);
  frame.fields.clear();
  frame.fields.reserve(count);
  std::size_t at = 3;
  for (std::size_t i = 0; i < count; ++i) {
    if (body.size() - at < 4) {
      error = "field " + std::to_string(i) + " has no length";
      return false;
    }
    // Each length is checked against the bytes left rather than by adding it to at, so a huge
    // claimed length cannot overflow the sum.
    const std::uint32_t length = GetU32(body, at);
    at += 4;
    if (length > body.size() - at) {
      error = "field " + std::to_string(i) + " claims " + std::to_string(length) +
              " bytes past the frame's end";
      return false;
    }
    frame.fields.emplace_back(body.substr(at, length));
    at += length;
  }
  // Bytes left over after the counted fields make the whole body malformed.
  if (at != body.size()) {
    error = std::to_string(body.size() - at) + " bytes after the last field";
    return false;
  }
  return true;
}

void FrameReader::Append(std::string_view bytes) {
  // After a failure nothing more is kept, so a broken stream cannot grow the buffer.
  if (!error_.empty()) {
    return;
  }
  // What was read is dropped before the buffer grows, so it never holds more than one
  // frame and the bytes of one read.
  if (consumed_ > 0 && consumed_ >= buffer_.size() / 2) {
    buffer_.erase(0, consumed_);
    consumed_ = 0;
  }
  buffer_.append(bytes);
}

// Releases the buffer's memory along with its contents, since a failed reader never reads again.
FrameReader::Result FrameReader::Fail(std::string reason) {
  error_ = std::move(reason);
  buffer_.clear();
  buffer_.shrink_to_fit();
  consumed_ = 0;
  return Result::kMalformed;
}

FrameReader::Result FrameReader::Next(Frame& frame) {
  if (!error_.empty()) {
    return Result::kMalformed;
  }
  const std::string_view rest = std::string_view(buffer_).substr(consumed_);
  if (rest.size() < kFrameHeaderBytes) {
    return Result::kNeedMore;
  }
  const std::uint32_t length = GetU32(rest, 0);
  // The length is judged from the header alone, so an oversized frame fails at once instead of
  // being waited for.
  if (length > max_frame_bytes_) {
    return Fail("a frame of " + std::to_string(length) + " bytes is over the limit of " +
                std::to_string(max_frame_bytes_));
  }
  // With 10 bytes buffered after the header and a length of 13, the reader waits for more.
  if (rest.size() - kFrameHeaderBytes < length) {
    return Result::kNeedMore;
  }
  std::string error;
  if (!DecodeFrameBody(rest.substr(kFrameHeaderBytes, length), frame, error)) {
    return Fail(std::move(error));
  }
  // The decoded fields are copies, so moving past the frame, or clearing the buffer, leaves them
  // intact.
  consumed_ += kFrameHeaderBytes + length;
  // When every buffered byte has been read the buffer is reset, so a stream of whole frames never
  // grows it.
  if (consumed_ == buffer_.size()) {
    buffer_.clear();
    consumed_ = 0;
  }
  return Result::kFrame;
}

}  // namespace trevik::wire
