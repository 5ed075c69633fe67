#ifndef SEALHOST_HOST_VERSION_H_
#define SEALHOST_HOST_VERSION_H_

// The version that the command line switch prints and the `version` command
// answers.
constexpr char kVersionText[] = "1.1";

#endif  // SEALHOST_HOST_VERSION_H_
