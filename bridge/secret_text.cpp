/*
 * Zeroes string buffers in place, descending through JSON arrays and objects to reach their string
 * values.
 */
#include "bridge/secret_text.h"

namespace varnel {

void wipe_text(std::string& text) {
  // Sized by capacity, so leftovers of a longer earlier value are zeroed too.
  sodium_memzero(text.data(), text.capacity());
  text.clear();
}

void wipe_json(nlohmann::json& value) {
  if (value.is_string()) {
    wipe_text(value.get_ref<std::string&>());
  } else if (value.is_structured()) {
    for (auto& element : value) wipe_json(element);
  }
}

}  // namespace varnel
