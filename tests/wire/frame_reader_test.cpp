/*
 * Tests the wire layer: FrameReader, which splits a byte stream into frames, EncodeFrame, which
 * writes them, and the helpers that build and check greeting, call and event frames. A frame is a
 * 4-byte big-endian length and a body; the hand-written cases show the body as a type byte, a
 * 2-byte field count, then each field as a 4-byte length and its bytes. A reader is fed with
 * Append and drained with Next, which yields a frame, asks for more bytes, or reports malformed
 * input and stays failed from then on. Events make the whole trip through EventFrame, EncodeFrame,
 * the reader and ReadEvent.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wire/frame.h"
#include "wire/messages.h"

namespace trevik::wire {
namespace {

// Most significant byte first: 65 gives the bytes 0, 0, 0, 65.
std::string U32(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>((value >> 16) & 0xff),
          static_cast<char>((value >> 8) & 0xff), static_cast<char>(value & 0xff)};
}

// A frame written by hand: the length, then the body as given.
std::string Raw(std::string_view body) {
  // The length is the body's own size whatever the body claims inside, so malformed bodies can
  // still be framed.
  return U32(static_cast<std::uint32_t>(body.size())) + std::string(body);
}

// EXPECT, not ASSERT, because gtest's ASSERT needs a function returning void; on failure out is
// returned as EncodeFrame left it.
std::string Encoded(const Frame& frame) {
  std::string out;
  EXPECT_TRUE(EncodeFrame(frame, out));
  return out;
}

TEST(FrameReaderTest, FramesComeBackWholeInAnyPieces) {
  // The fields include a non-ASCII byte string and an empty field, both of which must come back
  // unchanged.
  const Frame first{FrameType::kCall, {"SetInput", "SIMKEY", std::string("\xb0\xe8\xc1\xc2"), ""}};
  const Frame second{FrameType::kClock, {"20201201081500"}};
  const std::string bytes = Encoded(first) + Encoded(second);
  // Every piece size from one byte to the whole stream, so every split point inside a length or a
  // field is tried.
  for (std::size_t piece = 1; piece <= bytes.size(); ++piece) {
    FrameReader reader;
    std::vector<Frame> frames;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      reader.Append(std::string_view(bytes).substr(at, piece));
      Frame frame;
      // Next is drained after each Append, since one piece may complete none, one or both frames.
      while (reader.Next(frame) == FrameReader::Result::kFrame) {
        frames.push_back(frame);
      }
    }
    ASSERT_EQ(frames.size(), 2u) << "pieces of " << piece;
    EXPECT_EQ(frames[0].type, FrameType::kCall);
    EXPECT_EQ(frames[0].fields, first.fields);
    EXPECT_EQ(frames[1].fields, second.fields);
    // Nothing is left buffered once both frames are read.
    EXPECT_EQ(reader.buffered(), 0u);
  }
}

TEST(FrameReaderTest, MalformedFramesAreRefusedWithAReason) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;  // a part of the reason
  };
  // The first two cases are a length header alone; the reader must refuse them before any body
  // arrives, as the limit test below shows too.
  const std::vector<Case> cases = {
      {"over the limit", U32(kMaxFrameBytes + 1), "over the limit"},
      {"largest length", U32(0xffffffffu), "over the limit"},
      {"shorter than its header", Raw(std::string("\x04\x00", 2)), "shorter than its header"},
      {"empty body", Raw(""), "shorter than its header"},
      {"unknown type 0", Raw(std::string("\x00\x00\x00", 3)), "unknown frame type 0"},
      {"unknown type 99", Raw(std::string("\x63\x00\x00", 3)), "unknown frame type 99"},
      {"more fields than bytes", Raw(std::string("\x04\xff\xff", 3) + U32(0)), "claims 65535"},
      {"field past the end", Raw(std::string("\x04\x00\x01", 3) + U32(10) + "abc"),
       "past the frame's end"},
      {"field without its length", Raw(std::string("\x04\x00\x02", 3) + U32(3) + "abc" + "xy"),
       "has no length"},
      {"bytes after the last field", Raw(std::string("\x04\x00\x01", 3) + U32(1) + "ab"),
       "after the last field"},
  };
  for (const Case& c : cases) {
    FrameReader reader;
    reader.Append(c.bytes);
    Frame frame;
    // After a failure, a good frame appended later is still refused and buffered stays 0, so a
    // failed reader keeps no bytes.
    EXPECT_EQ(reader.Next(frame), FrameReader::Result::kMalformed) << c.name;
    EXPECT_NE(reader.error().find(c.reason), std::string::npos) << c.name << ": " << reader.error();
    // A failed reader stays failed and keeps nothing.
    reader.Append(Encoded(Frame{FrameType::kClock, {"20201201081500"}}));
    EXPECT_EQ(reader.Next(frame), FrameReader::Result::kMalformed) << c.name;
    EXPECT_EQ(reader.buffered(), 0u) << c.name;
  }
}

TEST(FrameReaderTest, AFrameOverTheLimitIsRefusedFromItsHeaderAlone) {
  // A limit of 64 given to the constructor: a length of 65 is refused from its four bytes, while
  // exactly 64 is allowed and only waits for its body.
  FrameReader reader(64);
  reader.Append(U32(65));
  Frame frame;
  EXPECT_EQ(reader.Next(frame), FrameReader::Result::kMalformed);
  FrameReader exact(64);
  exact.Append(U32(64));
  EXPECT_EQ(exact.Next(frame), FrameReader::Result::kNeedMore);
}

TEST(FrameReaderTest, WritingRefusesFramesOverTheLimit) {
  std::string out;
  // A single field of kMaxFrameBytes bytes goes over the limit once the header and its field
  // length are added; one field more than kMaxFields is refused too.
  EXPECT_FALSE(EncodeFrame(Frame{FrameType::kCall, {std::string(kMaxFrameBytes, 'x')}}, out));
  EXPECT_FALSE(EncodeFrame(Frame{FrameType::kCall, std::vector<std::string>(kMaxFields + 1)}, out));
  // Neither refused encode writes anything into out.
  EXPECT_TRUE(out.empty());
}

TEST(ProtocolMessagesTest, GreetingChecksTheProtocolAndItsVersion) {
  Hello hello;
  std::string error;
  ASSERT_TRUE(ReadHello(HelloFrame(Hello{kProtocolVersion, "0000000002", "t0k"}), hello, error));
  EXPECT_EQ(hello.account, "0000000002");
  EXPECT_EQ(hello.token, "t0k");
  // fields[1] holds the version: "2" is refused and the error names it.
  Frame other_version = HelloFrame(Hello{});
  other_version.fields[1] = "2";
  EXPECT_FALSE(ReadHello(other_version, hello, error));
  EXPECT_NE(error.find("version 2"), std::string::npos) << error;
  Frame stranger = HelloFrame(Hello{});
  // fields[0] holds the magic: a foreign first line such as an HTTP request is refused, and so is
  // a hello with the magic and nothing else.
  stranger.fields[0] = "GET / HTTP/1.1";
  EXPECT_FALSE(ReadHello(stranger, hello, error));
  EXPECT_FALSE(ReadHello(Frame{FrameType::kHello, {kMagic}}, hello, error));
  std::string clock;
  // A refusal read as a welcome fails and hands its reason through error unchanged.
  EXPECT_FALSE(ReadWelcome(RefusedFrame("account in use"), clock, error));
  EXPECT_EQ(error, "account in use");
  ASSERT_TRUE(ReadWelcome(WelcomeFrame("20201201081500"), clock, error));
  EXPECT_EQ(clock, "20201201081500");
  // A clock must be 14 digits: one letter among them, or only 12 digits, fail.
  EXPECT_FALSE(ReadClock(ClockFrame("2020120108150x"), clock, error));
  EXPECT_FALSE(ReadClock(ClockFrame("202012010815"), clock, error));
}

TEST(ProtocolMessagesTest, CallsAreCheckedForNameArgumentsAndNumbers) {
  struct Case {
    const char* name;
    Frame frame;
    bool good;
  };
  // Each kind is checked for its argument count and for numbers at fixed places; the frame must
  // also be of type kCall.
  const std::vector<Case> cases = {
      {"log-in", CallFrame(CallKind::kLogIn, {"demo", "pw", "cert", "1"}), true},
      {"log-in with a server that is no number",
       CallFrame(CallKind::kLogIn, {"demo", "pw", "cert", "one"}), false},
      {"too few arguments", CallFrame(CallKind::kSetInput, {"SIMKEY", "x"}), false},
      {"too many arguments", CallFrame(CallKind::kReleaseScreen, {"SIMKEY", "8", "9"}), false},
      {"order",
       CallFrame(CallKind::kPlaceOrder,
                 {"K", "R", "S", "A", "2", "NQZ20", "1", "", "", "1", "", "A"}),
       true},
      {"order with a quantity that is no number",
       CallFrame(CallKind::kPlaceOrder,
                 {"K", "R", "S", "A", "2", "NQZ20", "1x", "", "", "1", "", "A"}),
       false},
      {"unknown call", Frame{FrameType::kCall, {"DeleteAccount", "x"}}, false},
      {"no name", Frame{FrameType::kCall, {}}, false},
      {"not a call", Frame{FrameType::kEvent, {"LogIn", "a", "b", "c", "1"}}, false},
  };
  for (const Case& c : cases) {
    Call call;
    std::string error;
    EXPECT_EQ(ReadCall(c.frame, call, error), c.good) << c.name << ": " << error;
    if (!c.good) {
      EXPECT_FALSE(error.empty()) << c.name;
    }
  }
  Call call;
  std::string error;
  // Number parses an argument by its index: index 4 holds "4" and gives 4, index 6 holds "3" and
  // gives 3, while args keeps index 10 as text.
  ASSERT_TRUE(ReadCall(CallFrame(CallKind::kPlaceOrder,
                                 {"K", "R", "S", "A", "4", "NQZ20", "3", "", "", "1", "77", "A"}),
                       call, error));
  EXPECT_EQ(call.kind, CallKind::kPlaceOrder);
  EXPECT_EQ(call.Number(4), 4);
  EXPECT_EQ(call.Number(6), 3);
  EXPECT_EQ(call.args[10], "77");
}

TEST(ProtocolMessagesTest, EventsCarryTheirRowsAndFieldsBytesUnchanged) {
  ControlEvent answer;
  answer.kind = EventKind::kTrData;
  answer.texts = {"A7", "1001", "RQ_1", "ph015301", "", "next", ""};
  // Rows are lists of name and value pairs and may be empty; their bytes must come back as
  // written.
  answer.rows = {{{"\xb0\xe8\xc1\xc2", "0000000001"}, {"\xbf\xb9\xbc\xf6", "100"}}, {}};
  ControlEvent notice;
  notice.kind = EventKind::kOrder;
  notice.texts = {"N3", "0", "0", "9203;913;"};
  notice.fields = {{9203, "12"}, {913, "\xc3\xbc\xb0\xe1"}};
  ControlEvent status;
  status.kind = EventKind::kConnect;
  status.texts = {""};
  // A negative status number must survive the trip as well.
  status.number = -101;
  for (const ControlEvent& event : {answer, notice, status}) {
    Frame frame;
    ASSERT_TRUE(EventFrame(event, frame));
    std::string bytes;
    ASSERT_TRUE(EncodeFrame(frame, bytes));
    FrameReader reader;
    reader.Append(bytes);
    Frame read;
    ASSERT_EQ(reader.Next(read), FrameReader::Result::kFrame);
    ControlEvent back;
    std::string error;
    ASSERT_TRUE(ReadEvent(read, back, error)) << error;
    EXPECT_EQ(back, event);
  }
}

TEST(ProtocolMessagesTest, MalformedEventsAreRefused) {
  Frame good;
  ControlEvent notice;
  notice.kind = EventKind::kOrder;
  notice.texts = {"N3", "0", "0", "9203;"};
  notice.fields = {{9203, "12"}};
  ASSERT_TRUE(EventFrame(notice, good));
  struct Case {
    const char* name;
    std::size_t field;
    std::string value;
  };
  // Each case breaks one field of a good order notice: 0 the event name, 5 the status, 6 the field
  // count, 7 the first field's number.
  const std::vector<Case> cases = {
      {"unknown event", 0, "bogus"},
      {"status that is no number", 5, "x"},
      {"more fields than it holds", 6, "1000000"},
      {"negative count", 6, "-1"},
      {"field number that is no number", 7, "nine"},
  };
  for (const Case& c : cases) {
    Frame frame = good;
    frame.fields[c.field] = c.value;
    ControlEvent event;
    std::string error;
    EXPECT_FALSE(ReadEvent(frame, event, error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
  Frame longer = good;
  longer.fields.push_back("extra");
  ControlEvent event;
  std::string error;
  EXPECT_FALSE(ReadEvent(longer, event, error));
  Frame shorter = good;
  // One field more and a cut to 4 fields are both refused, so the field count must match exactly.
  shorter.fields.resize(4);
  EXPECT_FALSE(ReadEvent(shorter, event, error));
  // An answer whose rows claim more than the frame holds.
  ControlEvent answer;
  answer.kind = EventKind::kTrData;
  answer.texts = {"A", "1", "RQ", "tr", "", "", ""};
  answer.rows = {{{"a", "b"}}};
  Frame rows;
  ASSERT_TRUE(EventFrame(answer, rows));
  // Field 10 of this answer frame is the first row's field count; claiming 5 with one pair present
  // must fail.
  rows.fields[10] = "5";  // the row's field count
  EXPECT_FALSE(ReadEvent(rows, event, error));
}

}  // namespace
}  // namespace trevik::wire
