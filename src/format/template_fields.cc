/*
 * Cuts a template in one pass from left to right: splitTemplate finds the first field, then each
 * readSlot call takes one field with its literal and returns where the next begins.
 */
#include "format/template_fields.h"

#include <algorithm>
#include <string>

#include "base/failure.h"

namespace kelvato {
namespace {

constexpr char kFieldStart = '#';
constexpr std::string_view kFieldBytes = "#,";

// Reads the field that starts at `start` and the literal after it; returns
// the position just past that literal.
std::size_t readSlot(std::string_view templ, std::size_t start, TemplateSlot& slot) {
  // A field that ends the template makes the search return npos, which min turns into the
  // template's size.
  const std::size_t fieldEnd = std::min(templ.find_first_not_of(kFieldBytes, start), templ.size());
  const std::string_view run = templ.substr(start, fieldEnd - start);
  if (run.size() > static_cast<std::size_t>(kMaxFieldWidth)) {
    raiseFailure(FailureKind::kIllegalCall, "format template has a field of " +
                                                std::to_string(run.size()) + " positions, over " +
                                                std::to_string(kMaxFieldWidth));
  }
  slot.field = NumericField{static_cast<int>(run.size()), run.find(',') != std::string_view::npos};
  // Only "#" ends the literal, so a "," inside it stays text: "a##b###c" gives "##" with "b", then
  // "###" with "c".
  const std::size_t next = std::min(templ.find(kFieldStart, fieldEnd), templ.size());
  slot.literalAfter = templ.substr(fieldEnd, next - fieldEnd);
  return next;
}

}  // namespace

TemplateFields splitTemplate(std::string_view templ) {
  TemplateFields fields;
  std::size_t position = std::min(templ.find(kFieldStart), templ.size());
  fields.leadingLiteral = templ.substr(0, position);
  // Here position is at a "#" or at the end, so each readSlot call moves forward by at least one.
  while (position < templ.size()) {
    TemplateSlot slot;
    position = readSlot(templ, position, slot);
    fields.slots.push_back(slot);
  }
  if (fields.slots.empty()) {
    raiseFailure(FailureKind::kIllegalCall,
                 "format template \"" + std::string(templ) + "\" has no numeric field");
  }
  return fields;
}

}  // namespace kelvato
