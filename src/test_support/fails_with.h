#pragma once

// Test-only: the one way the tests check that a call raises a Failure.

#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/failure.h"

namespace kelvato {

/// How a Failure's message is held to the expected text.
enum class MessageMatch {
  kExact,     // the whole message
  kPrefix,    // the message starts with it (a path or an OS reason follows)
  kContains,  // the message holds it somewhere (a host path varies around it)
};

namespace fails_with_detail {

inline const char* kindName(FailureKind kind) {
  switch (kind) {
    case FailureKind::kIo:
      return "kIo";
    case FailureKind::kIllegalCall:
      return "kIllegalCall";
    case FailureKind::kOverflow:
      return "kOverflow";
    case FailureKind::kInterrupted:
      return "kInterrupted";
    case FailureKind::kUsage:
      return "kUsage";
  }
  return "an unknown kind";
}

inline bool matches(std::string_view message, std::string_view expected, MessageMatch match) {
  switch (match) {
    case MessageMatch::kExact:
      return message == expected;
    case MessageMatch::kPrefix:
      return message.starts_with(expected);
    case MessageMatch::kContains:
      return message.find(expected) != std::string_view::npos;
  }
  return false;
}

/// What `call` raised: the Failure, or none with `instead` telling what
/// happened (it returned, or threw another type).
template <typename Call>
std::optional<Failure> failureOf(Call&& call, std::string& instead) {
  try {
    std::forward<Call>(call)();
  } catch (const Failure& failure) {
    return failure;
  } catch (const std::exception& other) {
    instead = std::string("threw another type: ") + other.what();
    return std::nullopt;
  }
  instead = "returned normally";
  return std::nullopt;
}

}  // namespace fails_with_detail

/// Success when `call` raises a Failure of `kind` whose message matches
/// `message` (the whole of it unless `match` says otherwise), and which
/// carries no stop request unless it is the interruption; else a failure
/// that shows what happened instead: no throw, another kind or message, or
/// another exception type.
template <typename Call>
::testing::AssertionResult failsWith(FailureKind kind, std::string_view message, Call&& call,
                                     MessageMatch match = MessageMatch::kExact) {
  using fails_with_detail::kindName;
  std::string instead;
  const std::optional<Failure> failure =
      fails_with_detail::failureOf(std::forward<Call>(call), instead);
  if (!failure) return ::testing::AssertionFailure() << instead;
  if (failure->kind() != FailureKind::kInterrupted && failure->stop() != StopRequest::kNone) {
    return ::testing::AssertionFailure()
           << kindName(failure->kind()) << " \"" << failure->message()
           << "\" carries the stop request of signal " << stopNumber(failure->stop());
  }
  if (failure->kind() == kind && fails_with_detail::matches(failure->message(), message, match)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "raised " << kindName(failure->kind()) << " \"" << failure->message() << "\", expected "
         << kindName(kind) << " \"" << message << "\""
         << (match == MessageMatch::kPrefix     ? " at its start"
             : match == MessageMatch::kContains ? " in it"
                                                : "");
}

/// Success when `call` raises the interruption Failure for `request` with
/// exactly `message`.
template <typename Call>
::testing::AssertionResult stopsWith(StopRequest request, std::string_view message, Call&& call) {
  std::string instead;
  const std::optional<Failure> failure =
      fails_with_detail::failureOf(std::forward<Call>(call), instead);
  if (!failure) return ::testing::AssertionFailure() << instead;
  if (failure->stop() != request) {
    return ::testing::AssertionFailure() << "stop request " << stopNumber(failure->stop())
                                         << ", expected " << stopNumber(request);
  }
  return failsWith(FailureKind::kInterrupted, message, [&failure] { throw *failure; });
}

}  // namespace kelvato
