/*
 * Joins the two as text alone, checking nothing on disk.
 */
#include "spitfire/sf_path.h"

namespace kelvato {

std::string joinSfPath(std::string_view sfPath, std::string_view name) {
  std::string joined(sfPath);
  // back() on an empty string is undefined, so emptiness is tested first.
  if (!joined.empty() && joined.back() != '\\') joined += '\\';
  joined += name;
  return joined;
}

}  // namespace kelvato
