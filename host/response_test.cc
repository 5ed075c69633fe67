/*
 * Tests createJsonResult by capturing standard output as the frame and standard error as the
 * trace. Each frame is compared with a four-byte little-endian length followed by the expected
 * JSON text. One test compares every nonzero byte value, at each place of an 8-byte word and in
 * the lone trailing byte, against RapidJSON's own writer. It covers both the path that frames the
 * out without copying it and the escaping path.
 */
#include "host/response.h"

#include <string>

#include "gtest/gtest.h"
#include "rapidjson/stringbuffer.h"
#include "rapidjson/writer.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

struct Written {
  std::string frame, trace;
};

// Both streams are captured anew for each call, so the strings hold only this call's frame and
// trace.
Written answer(int32_t result, const std::string& out) {
  CaptureStdout();
  CaptureStderr();
  createJsonResult(result, out);
  Written written;
  written.frame = GetCapturedStdout();
  written.trace = GetCapturedStderr();
  return written;
}

// For example, 266 (0x10A) gives the bytes 0A 01 00 00.
std::string lengthBytes(uint32_t n) {
  return {static_cast<char>(n & 0xFF), static_cast<char>(n >> 8 & 0xFF),
          static_cast<char>(n >> 16 & 0xFF), static_cast<char>(n >> 24)};
}

TEST(CreateJsonResult, EscapesEachByteOfOutByTheTable) {
  using namespace std::string_literals;
  const std::string out = "a\"b\\c/d\te\rf\ng\x01h\x1Fi\x7Fj\xC3\xA9k";
  const std::string escaped = "a\\\"b\\\\c/d\\te\\rf\\ng\\u0001h\\u001Fi\x7Fj\xC3\xA9k";
  const std::string json = "{\"out\":\"" + escaped + "\",\"result\":0}";
  // Pinning the length first makes a slip in the escaped literal fail on its own, before the frame
  // is compared.
  ASSERT_EQ(json.size(), 58u);
  EXPECT_EQ(answer(0, out).frame, lengthBytes(58) + json);

  const struct { std::string out, escaped; } singles[] = {
      {"\b", "\\b"}, {"\f", "\\f"}, {"\x0B", "\\u000B"}, {"\x1B", "\\u001B"},
      {"\x0E", "\\u000E"}, {"\x7F", "\x7F"}, {"\xFF", "\xFF"},
  };
  for (const auto& s : singles)
    EXPECT_EQ(answer(0, s.out).frame.substr(4),
              "{\"out\":\"" + s.escaped + "\",\"result\":0}") << s.escaped;
}

std::string writersJson(int32_t result, const std::string& out) {
  rapidjson::StringBuffer json;
  rapidjson::Writer<rapidjson::StringBuffer> writer(json);
  writer.StartObject();
  writer.Key("out");
  writer.String(out.c_str(), static_cast<rapidjson::SizeType>(out.size()));
  writer.Key("result");
  writer.Int(result);
  writer.EndObject();
  return json.GetString();
}

// An out without escapes is framed apart from the writer; the bytes must not
// tell. Each byte value stands once at every place of an 8-byte word and
// once in the tail after the last whole word.
TEST(CreateJsonResult, EveryByteGivesTheWritersTextWhereverItStands) {
  for (int byte = 1; byte < 256; ++byte) {
    for (size_t at = 0; at < 9; ++at) {
      std::string out(17, 'A');
      // Values of at from 0 to 7 put the byte into the second whole word, at offsets 8 to 15. A
      // value of 8 puts it at offset 16, past the last whole word, where the byte-by-byte loop
      // checks it.
      out[at == 8 ? 16 : at + 8] = static_cast<char>(byte);
      const std::string json = writersJson(-7, out);
      ASSERT_EQ(answer(-7, out).frame,
                lengthBytes(static_cast<uint32_t>(json.size())) + json)
          << byte << " at " << at;
    }
  }
}

TEST(CreateJsonResult, TracesBothLinesAndFramesTheText) {
  const Written written = answer(0, "1.1");
  const std::string json = "{\"out\":\"1.1\",\"result\":0}";
  EXPECT_EQ(written.frame, lengthBytes(24) + json);
  EXPECT_EQ(written.trace, "Create json result: res=0 out=1.1\n"
                           "===out message===(24) " + json + "\n");
}

TEST(CreateJsonResult, OutEndsAtItsFirstZeroByte) {
  using namespace std::string_literals;
  const Written cut = answer(0, "ab\0cd"s);
  const Written plain = answer(0, "ab");
  EXPECT_EQ(cut.frame, plain.frame);
  EXPECT_EQ(cut.trace, plain.trace);
}

TEST(CreateJsonResult, WritesEveryResultExactly) {
  const struct { int32_t result; std::string digits; } cases[] = {
      {0, "0"}, {-1, "-1"}, {602, "602"},
      {INT32_MIN, "-2147483648"}, {INT32_MAX, "2147483647"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(answer(c.result, "").frame.substr(4),
              "{\"out\":\"\",\"result\":" + c.digits + "}");
  // An empty out gives {"out":"","result":0}, which is 21 bytes: 9 before the closing quote's
  // comma, 10 for ,"result":, one digit and the closing brace.
  EXPECT_EQ(answer(0, "").frame.substr(0, 4), lengthBytes(21));
}

TEST(CreateJsonResult, LengthBytesAreLittleEndian) {
  // The JSON text is 21 bytes longer than an out without escapes.
  const Written written = answer(0, std::string(266 - 21, 'x'));
  EXPECT_EQ(written.frame.substr(0, 4), std::string("\x0A\x01\x00\x00", 4));
  EXPECT_EQ(written.frame.size(), 4u + 266u);
  // A step of 255 gives only 2560 (0x0A00) and 2815 (0x0AFF), so the low byte is tried at 00 and
  // at FF.
  for (uint32_t length = 2560; length <= 2815; length += 255) {
    const Written w = answer(0, std::string(length - 21, 'y'));
    EXPECT_EQ(w.frame.substr(0, 4), lengthBytes(length)) << length;
  }
}

}  // namespace
