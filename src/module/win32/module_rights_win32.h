#pragma once

// (WIN32_LEAN_AND_MEAN and NOMINMAX come from the platform's libraries.)
#include <windows.h>

#include <string>

namespace kelvato {

/// Why a module file with the security descriptor `file`, in a folder with
/// the descriptor `folder`, may not be loaded by a program running as the
/// account `runner`; empty when it may. Loading runs the module's code
/// with the runner's rights, so only a file that nobody else could have
/// written is taken: owned by the runner, Administrators or SYSTEM, with
/// no right to change it granted to any other account (Users, Everyone,
/// another user), in a folder that grants no other account the right to
/// add, remove or rename its files. Each descriptor must hold an owner and
/// an access list.
std::string moduleRightsProblem(PSECURITY_DESCRIPTOR file, PSECURITY_DESCRIPTOR folder,
                                PSID runner);

}  // namespace kelvato
