#pragma once

// The C values that cross the module boundary, and how each C++ type of
// the host interfaces maps onto one.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/failure.h"
#include "host/host.h"

extern "C" {

enum { KELVATO_RT_MESSAGE_SIZE = 1024 };

/// Why a call failed: the failure kind's number, the stop request of an
/// interruption, and the reason as a NUL-terminated text.
struct kelvato_rt_status {
  int kind;
  int stop;
  char message[KELVATO_RT_MESSAGE_SIZE];
};

struct kelvato_rt_bytes {
  const char* data;
  std::size_t size;
};

struct kelvato_rt_colours {
  std::uint8_t foreground;
  std::uint8_t background;
};

/// Receives the bytes of a text the module hands back.
typedef void (*kelvato_rt_append)(void* sink, const char* data, std::size_t size);
struct kelvato_rt_text {
  void* sink;
  kelvato_rt_append append;
};

struct kelvato_rt_restore {
  kelvato_rt_bytes dos_path;
  const kelvato::FileStamp* stamp;
};

/// A commit's outcome, and its notices: one call of `notices.append` each.
struct kelvato_rt_committed {
  std::uint8_t outcome;
  kelvato_rt_text notices;
};

}  // extern "C"

namespace kelvato::rt {

/// An enumeration's value as received: refused when out of range, since
/// the other side may be of another build.
template <class E, auto Last>
E checkedEnum(std::uint8_t value, const char* what) {
  if (value > static_cast<std::uint8_t>(Last)) {
    raiseFailure(FailureKind::kIllegalCall,
                 std::string("run-time support: unknown ") + what + " " + std::to_string(value));
  }
  return static_cast<E>(value);
}

/// A parameter: its C type and the conversions both ways. Numbers and plain
/// pointers cross as they are.
template <class T>
struct Param {
  static_assert(std::is_arithmetic_v<T> || std::is_pointer_v<T>);
  using C = T;
  static C toC(T value) { return value; }
  static T fromC(C value) { return value; }
};
template <>
struct Param<std::string_view> {
  using C = kelvato_rt_bytes;
  static C toC(std::string_view text) { return {text.data(), text.size()}; }
  static std::string_view fromC(C bytes) { return {bytes.data, bytes.size}; }
};
template <>
struct Param<Colours> {
  using C = kelvato_rt_colours;
  static C toC(Colours colours) { return {colours.foreground, colours.background}; }
  static Colours fromC(C colours) { return {colours.foreground, colours.background}; }
};
template <>
struct Param<ReplaceTarget> {
  using C = std::uint8_t;
  static C toC(ReplaceTarget target) { return static_cast<C>(target); }
  static ReplaceTarget fromC(C value) {
    return checkedEnum<ReplaceTarget, kLastReplaceTarget>(value, "replace target");
  }
};

template <>
struct Param<RestoreSource> {
  using C = kelvato_rt_restore;
  static C toC(RestoreSource restore) {
    return {Param<std::string_view>::toC(restore.dosPath), restore.stamp};
  }
  static RestoreSource fromC(C restore) {
    return {Param<std::string_view>::fromC(restore.dos_path), restore.stamp};
  }
};

/// A result's C type: what the callee writes through its result pointer.
template <class R>
struct Result {
  static_assert(std::is_arithmetic_v<R>);
  using C = R;
};
template <>
struct Result<void> {
  using C = char;  // unused
};
template <>
struct Result<bool> {
  using C = std::uint8_t;
};
template <>
struct Result<std::string> {
  using C = kelvato_rt_text;
};
template <class T>
struct Result<std::unique_ptr<T>> {
  using C = void*;  // the HostFile*
};
template <>
struct Result<FileStamp> {
  using C = FileStamp;  // plain integers
};
template <>
struct Result<Committed> {
  using C = kelvato_rt_committed;
};
template <>
struct Result<InterruptedRewrite> {
  using C = std::uint8_t;
};
template <>
struct Result<StopRequest> {
  using C = std::uint8_t;
};

/// The type of the member function `Method` (as passed on from a constant,
/// which may keep its const).
template <auto Method>
using SignatureOf = std::remove_cv_t<decltype(Method)>;

/// The C entry of one operation: (host, object, result, parameters...,
/// status). `object` is the file for file operations, else unused.
template <auto Method, class Signature = SignatureOf<Method>>
struct Entry;
template <auto Method, class Interface, class R, class... A, bool kNoexcept>
struct Entry<Method, R (Interface::*)(A...) noexcept(kNoexcept)> {
  using type = int (*)(void* host, void* object, typename Result<R>::C* result,
                       typename Param<A>::C... args, kelvato_rt_status* status);
};
template <auto Method>
using EntryOf = typename Entry<Method>::type;

}  // namespace kelvato::rt
