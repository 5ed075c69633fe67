// Every file of a public JSON parsing corpus, sent as a request file: the host
// answers with RapidJSON's own verdict and never crashes.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "rapidjson/document.h"
#include "rapidjson/error/en.h"
#include "tests/e2e/host_run.h"

namespace sealhost_test {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// RapidJSON's verdict on `text`: an empty string when it parses, otherwise
// the host's parse-error text. Deeply nested files go to the iterative
// parser, which agrees with the recursive one and does not overflow the stack.
std::string rapidJsonVerdict(const std::string& text) {
  rapidjson::Document document;
  if (std::count(text.begin(), text.end(), '[') + std::count(text.begin(), text.end(), '{') > 900)
    document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
  else
    document.Parse(text.data(), text.size());
  if (!document.HasParseError()) return "";
  rapidjson::ParseErrorCode code = document.GetParseError();
  const size_t offset = document.GetErrorOffset();
  // RapidJSON 1.1.0 names a raw control character in a string an invalid
  // escape; the host answers it as the invalid encoding it is.
  if (code == rapidjson::kParseErrorStringEscapeInvalid && offset < text.size() &&
      static_cast<unsigned char>(text[offset]) < 0x20)
    code = rapidjson::kParseErrorStringInvalidEncoding;
  return std::string("JSON parse error: ") + rapidjson::GetParseError_En(code) + " (" +
         std::to_string(offset) + ")";
}

// The corpus files in name order, none when the corpus is not beside the
// checkout.
std::vector<fs::path> corpusFiles() {
  const fs::path corpus = SEALHOST_E2E_JSON_CORPUS;
  std::vector<fs::path> files;
  if (!fs::is_directory(corpus)) return files;
  for (const auto& entry : fs::directory_iterator(corpus)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// The corpus is sent in parts, so that parallel shards of a run share it:
// under Wine every request starts a Windows process, seconds each when the
// 32-bit build runs under emulation.
constexpr int kCorpusParts = 8;

TEST(JsonCorpusTest, IsBesideTheCheckoutWhole) {
  if (!fs::is_directory(SEALHOST_E2E_JSON_CORPUS))
    GTEST_SKIP() << "no corpus at " << SEALHOST_E2E_JSON_CORPUS;
  EXPECT_GT(corpusFiles().size(), 300u);
}

class JsonCorpusPartTest : public ::testing::TestWithParam<int> {};

TEST_P(JsonCorpusPartTest, EveryFileGetsRapidJsonsVerdict) {
  const std::vector<fs::path> files = corpusFiles();
  if (files.empty()) GTEST_SKIP() << "no corpus at " << SEALHOST_E2E_JSON_CORPUS;
  const std::string noCommand = "Error: required param \"command\" not found\n";
  HostRun host;
  for (size_t i = static_cast<size_t>(GetParam()); i < files.size(); i += kCorpusParts) {
    const std::string verdict = rapidJsonVerdict(readFile(files[i]));
    const int32_t code = verdict.empty() ? 100 : 9;
    const std::string message = verdict.empty() ? noCommand : verdict;
    const ChildResult r = host.run({"file", files[i].string()}, "");
    const std::string name = files[i].filename().string();
    EXPECT_EQ(r.signal, 0) << name;
    EXPECT_EQ(r.out, failureFrame(code, message)) << name;
    EXPECT_EQ(r.err, failureExitTrace(code, message)) << name;
    EXPECT_EQ(r.exitCode, code) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Part, JsonCorpusPartTest, ::testing::Range(0, kCorpusParts));

}  // namespace
}  // namespace sealhost_test
