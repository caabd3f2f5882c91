// Number formatting over arbitrary values and templates: a text or a refusal,
// never a crash.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/failure.h"
#include "format/number_text.h"
#include "format/round_to_whole.h"
#include "format/using_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<float> values;
  std::size_t at = 0;
  // Takes up to four floats from the front, so their bits can form any value, NaN and infinities
  // included. 18 bytes give four floats and a 2-byte template; 7 bytes give one float and a 3-byte
  // template.
  for (; at + sizeof(float) <= size && values.size() < 4; at += sizeof(float)) {
    float value;
    std::memcpy(&value, data + at, sizeof value);
    values.push_back(value);
  }
  const std::string templ(reinterpret_cast<const char*>(data) + at, size - at);
  try {
    static_cast<void>(kelvato::UsingFormat(templ, values));
  } catch (const kelvato::Failure&) {
  }
  // Each call has its own try, so a refusal by one does not keep the next from running.
  for (float value : values) {
    try {
      static_cast<void>(kelvato::numberText(value));
    } catch (const kelvato::Failure&) {
    }
    try {
      static_cast<void>(kelvato::roundToWhole(value, kelvato::WholeRange::kColumn));
    } catch (const kelvato::Failure&) {
    }
  }
  return 0;
}
