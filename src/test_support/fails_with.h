#pragma once

// Test-only: included by the *_test.cc files of this folder.

#include <gtest/gtest.h>

#include <exception>
#include <utility>

#include "base/failure.h"

namespace kelvato {

/// Success when `call` throws a Failure of `kind` with a message; a failure
/// naming what happened instead (no throw, another kind, another type).
template <typename Call>
::testing::AssertionResult failsWith(FailureKind kind, Call&& call) {
  try {
    std::forward<Call>(call)();
  } catch (const Failure& failure) {
    if (failure.kind() != kind) {
      return ::testing::AssertionFailure()
             << "Failure of kind " << static_cast<int>(failure.kind()) << " (\""
             << failure.message() << "\"), expected kind " << static_cast<int>(kind);
    }
    if (failure.message().empty()) {
      return ::testing::AssertionFailure() << "Failure without a message";
    }
    return ::testing::AssertionSuccess();
  } catch (const std::exception& other) {
    return ::testing::AssertionFailure() << "threw another type: " << other.what();
  }
  return ::testing::AssertionFailure() << "returned normally";
}

}  // namespace kelvato
