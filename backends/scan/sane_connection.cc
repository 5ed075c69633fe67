#include "backends/scan/sane_connection.h"

#include <stdlib.h>

#include <string>

namespace scan {
namespace {

// Sets `name` to the device to scan from; false when there is none.
bool ChooseDeviceName(std::string* name) {
  const char* chosen = getenv("SANE_DEFAULT_DEVICE");
  if (chosen != nullptr && *chosen != '\0') {
    *name = chosen;
    return true;
  }
  const SANE_Device** devices = nullptr;
  // Network scanners count too, so the list is not limited to local ones.
  if (sane_get_devices(&devices, SANE_FALSE) != SANE_STATUS_GOOD ||
      devices == nullptr || devices[0] == nullptr ||
      devices[0]->name == nullptr)
    return false;
  *name = devices[0]->name;
  return true;
}

}  // namespace

SaneConnection::SaneConnection() {
  SANE_Int version = 0;
  started_ = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
}

SaneConnection::~SaneConnection() {
  if (device_ != nullptr) sane_close(device_);
  sane_exit();
}

bool SaneConnection::OpenDevice() {
  std::string name;
  if (!started_ || device_ != nullptr || !ChooseDeviceName(&name)) return false;
  SANE_Handle opened = nullptr;
  if (sane_open(name.c_str(), &opened) != SANE_STATUS_GOOD || opened == nullptr)
    return false;
  device_ = opened;
  return true;
}

}  // namespace scan
