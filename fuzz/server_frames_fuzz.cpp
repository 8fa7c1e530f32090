// The brokerage server's frames as a peer may send them: any bytes, in any pieces, are read
// into whole frames or refused with a reason, and never make the reader hold more than a
// frame's limit. Every frame read is then tried as each message it could be.
#include <string>

#include "fuzz/fuzz_input.h"
#include "wire/frame.h"
#include "wire/messages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace trevik;
  using namespace trevik::wire;
  const std::string_view input = fuzz::InputText(data, size);
  // A small limit, so the fuzzer reaches it; the input arrives in pieces of varying size.
  constexpr std::size_t kLimit = 4096;
  FrameReader reader(kLimit);
  std::size_t at = 0;
  std::size_t piece = 1;
  for (;;) {
    const std::string_view part = input.substr(at, piece);
    reader.Append(part);
    at += part.size();
    piece = piece % 7 + 1;
    Frame frame;
    FrameReader::Result result;
    while ((result = reader.Next(frame)) == FrameReader::Result::kFrame) {
      std::string encoded;
      fuzz::Require(EncodeFrame(frame, encoded), "a frame read can be written again");
      fuzz::Require(encoded.size() <= kLimit + kFrameHeaderBytes, "a frame read is in the limit");
      std::string error;
      Hello hello;
      std::string clock;
      ControlEvent event;
      Call call;
      if (!ReadHello(frame, hello, error) && !ReadWelcome(frame, clock, error) &&
          !ReadClock(frame, clock, error) && !ReadEvent(frame, event, error) &&
          !ReadCall(frame, call, error)) {
        fuzz::Require(!error.empty(), "a refused message says why");
      }
      if (ReadEvent(frame, event, error)) {
        Frame again;
        ControlEvent back;
        fuzz::Require(EventFrame(event, again) && ReadEvent(again, back, error) && back == event,
                      "an event read is written and read back the same");
      }
    }
    if (result == FrameReader::Result::kMalformed) {
      fuzz::Require(!reader.error().empty(), "a malformed frame says why");
      break;
    }
    fuzz::Require(reader.buffered() <= kLimit + kFrameHeaderBytes + 7,
                  "the reader never holds more than one frame and one piece");
    if (at >= input.size()) {
      break;
    }
  }
  return 0;
}
