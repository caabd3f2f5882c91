#pragma once

#include <string_view>
#include <vector>

#include "format/field_text.h"

namespace kelvato {

/// A numeric field of a template and the literal text that follows it, up to
/// the next field or the end of the template.
struct TemplateSlot {
  NumericField field;
  std::string_view literalAfter;
};

/// A template cut into its leading literal text and its fields. The views
/// point into the template text, which must outlive this value.
struct TemplateFields {
  std::string_view leadingLiteral;
  std::vector<TemplateSlot> slots;
};

/// The widest field a template may hold.
inline constexpr int kMaxFieldWidth = 24;

/// Cuts `templ` into literal text and fields. A field starts at "#" and runs
/// over every following "#" and ","; a "," before any "#" is literal. Raises
/// Failure(kIllegalCall) when the template has no field or a field wider than
/// 24 positions.
TemplateFields splitTemplate(std::string_view templ);

}  // namespace kelvato
