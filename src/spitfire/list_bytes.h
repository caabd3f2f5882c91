#pragma once

namespace kelvato::list_bytes {

/// The bytes the list rules look at.
constexpr char kNul = '\0';
constexpr char kLf = '\n';
constexpr char kCr = '\r';
constexpr char kCtrlZ = '\x1A';

}  // namespace kelvato::list_bytes
