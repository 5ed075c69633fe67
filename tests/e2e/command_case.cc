#include "tests/e2e/command_case.h"

#include "gtest/gtest.h"

namespace sealhost_test {

std::string requestJson(const std::vector<std::pair<std::string, std::string>>& members) {
  std::string json = "{";
  for (const auto& [name, value] : members) {
    // A size above 1 means a member is already written, so every member after the first is
    // preceded by a comma.
    if (json.size() > 1) json += ",";
    json += "\"" + name + "\":\"" + value + "\"";
  }
  return json + "}";
}

void expectCommand(HostRun& host, const std::string& command, const CommandCase& c) {
  host.setScenario(c.scenario);
  const ChildResult r = host.run({}, frame(c.body));
  EXPECT_EQ(r.signal, 0) << c.what;
  EXPECT_EQ(r.out, responseFrame(c.result, c.out)) << c.what;
  EXPECT_EQ(r.err, normalRunTrace(c.body, command, c.lines, c.result, c.out)) << c.what;
  EXPECT_EQ(r.exitCode, exitStatusOf(c.result)) << c.what;
  EXPECT_EQ(host.calls(), c.calls) << c.what;
}

}  // namespace sealhost_test
