/*
 * Each request field is set through a SANE option found by name. The option must be active and
 * settable and of a usable type and size before sane_control_option is called; anything unexpected
 * leaves the device's own setting.
 */
#include "backends/scan/scan_options.h"

#include <sane/saneopts.h>
#include <string.h>

#include <vector>

namespace scan {
namespace {

// Returns the index of the active, settable option called `name`, or 0
// (option 0 is the option count, never a setting) when there is none.
SANE_Int FindSettableOption(SANE_Handle device, const char* name,
                            const SANE_Option_Descriptor** found) {
  // Walks indices from 1 until the backend gives no descriptor. The first option whose name
  // matches decides, so an inactive or read-only match ends the search instead of looking further.
  for (SANE_Int index = 1;; ++index) {
    const SANE_Option_Descriptor* option =
        sane_get_option_descriptor(device, index);
    if (option == nullptr) return 0;
    if (option->name == nullptr || strcmp(option->name, name) != 0) continue;
    if (!SANE_OPTION_IS_ACTIVE(option->cap) ||
        !SANE_OPTION_IS_SETTABLE(option->cap))
      return 0;
    *found = option;
    return index;
  }
}

bool ListsString(const SANE_Option_Descriptor& option, const char* value) {
  if (option.constraint_type != SANE_CONSTRAINT_STRING_LIST) return false;
  for (const SANE_String_Const* entry = option.constraint.string_list;
       *entry != nullptr; ++entry) {
    if (strcmp(*entry, value) == 0) return true;
  }
  return false;
}

void SetMode(SANE_Handle device, bool colour) {
  const char* wanted =
      colour ? SANE_VALUE_SCAN_MODE_COLOR : SANE_VALUE_SCAN_MODE_GRAY;
  const SANE_Option_Descriptor* option = nullptr;
  const SANE_Int index =
      FindSettableOption(device, SANE_NAME_SCAN_MODE, &option);
  // The wanted value must be one the option lists and must fit the option's size with its
  // terminating zero; for example, with size 8 the five letters of Color and a zero fit.
  if (index == 0 || option->type != SANE_TYPE_STRING || option->size <= 0 ||
      !ListsString(*option, wanted) ||
      strlen(wanted) >= static_cast<size_t>(option->size))
    return;
  // The backend gets a buffer of the option's declared size, zero-padded after the value.
  std::vector<char> value(static_cast<size_t>(option->size), '\0');
  memcpy(value.data(), wanted, strlen(wanted));
  sane_control_option(device, index, SANE_ACTION_SET_VALUE, value.data(),
                      nullptr);
}

void SetResolution(SANE_Handle device, uint32_t dpi) {
  const SANE_Option_Descriptor* option = nullptr;
  const SANE_Int index =
      FindSettableOption(device, SANE_NAME_SCAN_RESOLUTION, &option);
  // Only a resolution held in one word is set; an option holding several values is skipped.
  if (index == 0 || option->size != sizeof(SANE_Word)) return;
  SANE_Word value;
  if (option->type == SANE_TYPE_INT) {
    value = static_cast<SANE_Word>(dpi);
  } else if (option->type == SANE_TYPE_FIXED) {
    // Fixed-point values carry 16 fraction bits, so 300 dpi becomes 300 << 16; kMaxDpi keeps this
    // shift inside a SANE_Word.
    value = static_cast<SANE_Word>(dpi) << SANE_FIXED_SCALE_SHIFT;
  } else {
    return;
  }
  sane_control_option(device, index, SANE_ACTION_SET_VALUE, &value, nullptr);
}

}  // namespace

void ApplyScanRequest(SANE_Handle device, const ScanRequest& request) {
  // The mode goes first: changing it may reset other options.
  SetMode(device, request.colour);
  if (request.dpi != 0) SetResolution(device, request.dpi);
}

}  // namespace scan
