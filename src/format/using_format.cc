#include "format/using_format.h"

#include "format/field_text.h"
#include "format/template_fields.h"

namespace kelvato {

// With no values the text is the leading literal alone: no field is used, so
// nothing after one is written.
std::string UsingFormat(std::string_view templ, std::span<const float> values) {
  const TemplateFields fields = splitTemplate(templ);
  std::string text(fields.leadingLiteral);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::size_t slotIndex = i % fields.slots.size();
    if (i > 0 && slotIndex == 0) {
      text += fields.leadingLiteral;  // more values than fields: start the template again
    }
    const TemplateSlot& slot = fields.slots[slotIndex];
    text += fieldText(values[i], slot.field);
    text += slot.literalAfter;
  }
  return text;
}

}  // namespace kelvato
