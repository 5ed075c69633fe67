/*
 * Builds the environment list for a child process: each "NAME=value" entry of a base array is kept
 * unless the run unsets or overrides its name, then every setEnv pair is appended in order.
 */
#include "tests/support/child_process.h"

#include <algorithm>

namespace sealhost_test {
namespace {

// The name of a "NAME=value" entry; the whole entry when it has no '='.
std::string entryName(const std::string& entry) {
  return entry.substr(0, entry.find('='));
}

// A name counts as replaced when it appears in unsetEnv or as the first member of any setEnv pair.
bool isReplaced(const ChildRun& run, const std::string& name) {
  if (std::find(run.unsetEnv.begin(), run.unsetEnv.end(), name) !=
      run.unsetEnv.end()) {
    return true;
  }
  return std::any_of(run.setEnv.begin(), run.setEnv.end(),
                     [&](const auto& set) { return set.first == name; });
}

}  // namespace

std::vector<std::string> childEnvironment(const ChildRun& run,
                                          const char* const* base) {
  std::vector<std::string> environment;
  // A null base gives an environment made only of setEnv.
  for (; base != nullptr && *base != nullptr; ++base) {
    std::string entry(*base);
    // With base {"A=1","B=2"}, setEnv {{"A","x"}} and unsetEnv {"B"}, both base entries are
    // dropped and the result is {"A=x"}.
    if (!isReplaced(run, entryName(entry))) environment.push_back(entry);
  }
  for (const auto& [name, value] : run.setEnv) {
    environment.push_back(name + "=" + value);
  }
  return environment;
}

}  // namespace sealhost_test
