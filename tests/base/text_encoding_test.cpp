#include "base/text_encoding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <thread>

namespace trevik {
namespace {

struct KoreanText {
  const char* utf8;
  const char* cp949;
};

// CP949 bytes written out by hand so the test does not trust the converter it checks.
constexpr KoreanText kKoreanTexts[] = {
    {"미니 나스닥", "\xB9\xCC\xB4\xCF\x20\xB3\xAA\xBD\xBA\xB4\xDA"},
    {"[종목조회 오류발생]",
     "\x5B\xC1\xBE\xB8\xF1\xC1\xB6\xC8\xB8\x20\xBF\xC0\xB7\xF9\xB9\xDF\xBB\xFD\x5D"},
    // "똠" lies outside KS X 1001: only the extended code page holds it.
    {"똠방각하", "\x8C\x63\xB9\xE6\xB0\xA2\xC7\xCF"},
    {"NQZ25 120.50", "NQZ25 120.50"},
};

TEST(TextEncodingTest, KoreanTextsConvertBothWays) {
  for (const KoreanText& text : kKoreanTexts) {
    SCOPED_TRACE(text.utf8);
    std::string cp949;
    ASSERT_TRUE(Utf8ToCp949(text.utf8, cp949));
    EXPECT_EQ(cp949, text.cp949);
    std::string utf8;
    ASSERT_TRUE(Cp949ToUtf8(cp949, utf8));
    EXPECT_EQ(utf8, text.utf8);
  }
}

TEST(TextEncodingTest, EmptyTextConvertsToEmptyText) {
  std::string out = "left over";
  EXPECT_TRUE(Utf8ToCp949("", out));
  EXPECT_EQ(out, "");
  out = "left over";
  EXPECT_TRUE(Cp949ToUtf8("", out));
  EXPECT_EQ(out, "");
}

TEST(TextEncodingTest, EmbeddedZeroByteIsKept) {
  const std::string utf8("가\0나", 7);
  std::string cp949;
  ASSERT_TRUE(Utf8ToCp949(utf8, cp949));
  EXPECT_EQ(cp949, std::string("\xB0\xA1\0\xB3\xAA", 5));
}

constexpr const char* kInvalidUtf8[] = {
    "\xC3",                          // cut off two-byte character
    "\xEB\xAF",                      // cut off Korean syllable
    "abc\xEB\xAF",                   // cut off at the end of longer text
    "\x80",                          // stray continuation byte
    "\xC0\x80",                      // overlong zero
    "\xE0\x80\x80",                  // overlong three-byte form
    "\xED\xA0\x80",                  // surrogate half
    "\xF4\x90\x80\x80",              // beyond U+10FFFF
    "\xFF",                          // never valid
    "\xEB\xAF\xB8\xFE\xEB\x8B\x88",  // bad byte between good syllables
};

TEST(TextEncodingTest, InvalidUtf8FailsAndLeavesOutputEmpty) {
  for (const char* bad : kInvalidUtf8) {
    SCOPED_TRACE(testing::PrintToString(std::string(bad)));
    EXPECT_FALSE(IsValidUtf8(bad));
    std::string cp949 = "left over";
    EXPECT_FALSE(Utf8ToCp949(bad, cp949));
    EXPECT_EQ(cp949, "");
  }
}

TEST(TextEncodingTest, ValidUtf8IsRecognised) {
  for (const KoreanText& text : kKoreanTexts) {
    EXPECT_TRUE(IsValidUtf8(text.utf8)) << text.utf8;
  }
  EXPECT_TRUE(IsValidUtf8("\xF0\x9F\x98\x80"));  // an emoji is valid UTF-8
  EXPECT_TRUE(IsValidUtf8("\xF4\x8F\xBF\xBF"));  // U+10FFFF
  EXPECT_TRUE(IsValidUtf8(""));
}

constexpr const char* kInvalidCp949[] = {
    "\xFF",              // never a CP949 byte
    "\x80",              // never a CP949 byte
    "\xB0",              // lead byte cut off by the end
    "abc\xB0",           // the same after other text
    "\xB0\x20",          // blank is no trail byte
    "\xB9\xCC\xB0\x0A",  // new line is no trail byte
};

TEST(TextEncodingTest, InvalidCp949FailsAndLeavesOutputEmpty) {
  for (const char* bad : kInvalidCp949) {
    SCOPED_TRACE(testing::PrintToString(std::string(bad)));
    std::string utf8 = "left over";
    EXPECT_FALSE(Cp949ToUtf8(bad, utf8));
    EXPECT_EQ(utf8, "");
  }
}

constexpr const char* kNotInCp949[] = {
    "\xF0\x9F\x98\x80",                      // emoji
    "가\xF0\x9F\x98\x80나",                  // emoji between syllables
    "\xE0\xB9\x84\xE0\xB8\x97\xE0\xB8\xA2",  // Thai
};

TEST(TextEncodingTest, CharacterOutsideCp949FailsInsteadOfBeingDropped) {
  for (const char* text : kNotInCp949) {
    SCOPED_TRACE(text);
    std::string cp949 = "left over";
    EXPECT_FALSE(Utf8ToCp949(text, cp949));
    EXPECT_EQ(cp949, "");
  }
}

// Converters are kept between calls: a failure half-way through a text must not spoil the
// next conversion, in either direction, and threads converting at once must not disturb
// each other.
TEST(TextEncodingTest, ConversionsAfterFailuresAndOnOtherThreadsStayExact) {
  const auto convert_all = [] {
    int exact = 0;
    for (int round = 0; round < 50; ++round) {
      for (const char* bad : kInvalidCp949) {
        std::string out;
        Cp949ToUtf8(bad, out);
      }
      for (const char* text : kNotInCp949) {
        std::string out;
        Utf8ToCp949(text, out);
      }
      for (const KoreanText& text : kKoreanTexts) {
        std::string cp949;
        std::string utf8;
        if (Utf8ToCp949(text.utf8, cp949) && cp949 == text.cp949 && Cp949ToUtf8(cp949, utf8) &&
            utf8 == text.utf8) {
          ++exact;
        }
      }
    }
    return exact;
  };
  const int wanted = 50 * static_cast<int>(std::size(kKoreanTexts));
  int other_thread = 0;
  std::thread worker([&] { other_thread = convert_all(); });
  const int this_thread = convert_all();
  worker.join();
  EXPECT_EQ(this_thread, wanted);
  EXPECT_EQ(other_thread, wanted);
}

// A conversion made while a thread ends, after the thread's kept converters are gone (a
// thread-local object made before them is destroyed after them), still converts.
struct ConvertsWhenDestroyed {
  std::string* cp949;
  ~ConvertsWhenDestroyed() { Utf8ToCp949(kKoreanTexts[0].utf8, *cp949); }
};

TEST(TextEncodingTest, ConversionWhileTheThreadEndsStillConverts) {
  std::string converted;
  std::thread worker([&] {
    thread_local ConvertsWhenDestroyed late{&converted};
    std::string first;
    EXPECT_TRUE(Utf8ToCp949(kKoreanTexts[1].utf8, first));
    EXPECT_EQ(first, kKoreanTexts[1].cp949);
  });
  worker.join();
  EXPECT_EQ(converted, kKoreanTexts[0].cp949);
}

std::string Repeat(const std::string& piece, std::size_t min_bytes) {
  std::string text;
  while (text.size() < min_bytes) {
    text += piece;
  }
  return text;
}

TEST(TextEncodingTest, LongTextsConvertWhole) {
  const std::string utf8 = Repeat("[종목조회 오류발생] 미니 나스닥 ", 200 * 1024);
  std::string cp949;
  ASSERT_TRUE(Utf8ToCp949(utf8, cp949));
  EXPECT_EQ(cp949, Repeat(kKoreanTexts[1].cp949 + std::string(" ") + kKoreanTexts[0].cp949 + " ",
                          cp949.size()));
  std::string back;
  ASSERT_TRUE(Cp949ToUtf8(cp949, back));
  EXPECT_EQ(back, utf8);
}

TEST(TextEncodingTest, LongTextWithOneBadCharacterAtTheEndFails) {
  std::string out = "left over";
  EXPECT_FALSE(Utf8ToCp949(Repeat("미니 나스닥 ", 100 * 1024) + "\xF0\x9F\x98\x80", out));
  EXPECT_EQ(out, "");
  out = "left over";
  EXPECT_FALSE(Cp949ToUtf8(Repeat(kKoreanTexts[0].cp949, 100 * 1024) + "\xFF", out));
  EXPECT_EQ(out, "");
}

struct PrefixCase {
  const char* text;
  std::size_t max_bytes;
  std::size_t expected;
};

constexpr PrefixCase kUtf8Prefixes[] = {
    {"가나다", 0, 0},
    {"가나다", 2, 0},
    {"가나다", 3, 3},
    {"가나다", 5, 3},
    {"가나다", 6, 6},
    {"가나다", 9, 9},
    {"가나다", 100, 9},
    {"a가", 2, 1},
    {"a가", 4, 4},
    {"", 5, 0},
    {"\xFF\xFF", 1, 1},
    {"a\xEB\xAF", 2, 2},
    {"\xF0\x9F\x98\x80x", 3, 0},
    {"\xF0\x9F\x98\x80x", 4, 4},
};

TEST(TextEncodingTest, Utf8PrefixNeverSplitsACharacter) {
  for (const PrefixCase& c : kUtf8Prefixes) {
    SCOPED_TRACE(testing::Message()
                 << testing::PrintToString(std::string(c.text)) << " max " << c.max_bytes);
    EXPECT_EQ(Utf8PrefixLength(c.text, c.max_bytes), c.expected);
    EXPECT_EQ(CutUtf8(c.text, c.max_bytes), std::string(c.text).substr(0, c.expected));
  }
}

constexpr PrefixCase kCp949Prefixes[] = {
    {"\xB0\xA1\xB3\xAA", 3, 2},
    {"\xB0\xA1\xB3\xAA", 4, 4},
    {"a\xB0\xA1", 2, 1},
    {"a\xB0\xA1", 3, 3},
    {"a\xB0", 2, 2},  // a lone lead byte at the end stands alone
    {"\x8C\x63x", 1, 0},
    {"\x8C\x63x", 2, 2},
    {"", 3, 0},
};

TEST(TextEncodingTest, Cp949PrefixNeverSplitsACharacter) {
  for (const PrefixCase& c : kCp949Prefixes) {
    SCOPED_TRACE(testing::Message()
                 << testing::PrintToString(std::string(c.text)) << " max " << c.max_bytes);
    EXPECT_EQ(Cp949PrefixLength(c.text, c.max_bytes), c.expected);
    EXPECT_EQ(CutCp949(c.text, c.max_bytes), std::string(c.text).substr(0, c.expected));
  }
}

// max_bytes is the CP949 width; expected is in UTF-8 bytes.
constexpr PrefixCase kCp949WidthPrefixes[] = {
    {"가나다", 3, 3},  // two of three CP949 bytes: one syllable
    {"가나다", 4, 6},
    {"가나다", 6, 9},
    {"a가", 2, 1},
    {"a가", 3, 4},
    {"\xF0\x9F\x98\x80x", 3, 0},  // outside CP949: counts its 4 UTF-8 bytes
    {"\xF0\x9F\x98\x80x", 5, 5},
    {"가\xF0\x9F\x98\x80", 5, 3},
    {"\xFF\xFF\xFF"
     "a",
     2, 2},  // a malformed byte counts 1
    {"\xFF\xFF\xFF"
     "a",
     4, 4},
    {"", 3, 0},
};

TEST(TextEncodingTest, Cp949WidthPrefixNeverSplitsACharacter) {
  for (const PrefixCase& c : kCp949WidthPrefixes) {
    SCOPED_TRACE(testing::Message()
                 << testing::PrintToString(std::string(c.text)) << " width " << c.max_bytes);
    EXPECT_EQ(Utf8PrefixLengthForCp949Width(c.text, c.max_bytes), c.expected);
    EXPECT_EQ(CutUtf8ToCp949Width(c.text, c.max_bytes), std::string(c.text).substr(0, c.expected));
  }
}

TEST(TextEncodingTest, CutCp949TextStillConverts) {
  std::string cp949;
  ASSERT_TRUE(Utf8ToCp949("미니 나스닥", cp949));
  for (std::size_t max = 0; max <= cp949.size(); ++max) {
    std::string utf8;
    EXPECT_TRUE(Cp949ToUtf8(CutCp949(cp949, max), utf8)) << max;
  }
}

TEST(TextEncodingTest, CopyToFieldCutsAtCharacterAndTerminates) {
  char field[8];
  std::memset(field, 'x', sizeof field);
  EXPECT_EQ(CopyUtf8ToField("미니 나스닥", field), 7u);  // "미니 " fits in 7 bytes
  EXPECT_STREQ(field, "미니 ");
  EXPECT_EQ(field[7], '\0');

  std::memset(field, 'x', sizeof field);
  EXPECT_EQ(CopyUtf8ToField("가나다", field), 6u);
  EXPECT_STREQ(field, "가나");
  EXPECT_EQ(field[6], '\0');
  EXPECT_EQ(field[7], '\0');

  char tiny[1] = {'x'};
  EXPECT_EQ(CopyUtf8ToField("가", tiny), 0u);
  EXPECT_EQ(tiny[0], '\0');
}

}  // namespace
}  // namespace trevik
