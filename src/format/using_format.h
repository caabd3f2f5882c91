#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kelvato {

/// Renders `values` into the numeric fields of `templ` (runs of "#" and ","),
/// right-aligned, grouped by "," when the field holds one, with the "%"
/// overflow forms; restarts the template when values remain, and gives the
/// leading literal text alone for no values. Raises Failure(kIllegalCall) for
/// a template without a field or with a field wider than 24 positions, and
/// for a value that is not finite.
std::string UsingFormat(std::string_view templ, std::span<const float> values);

}  // namespace kelvato
