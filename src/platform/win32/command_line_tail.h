#pragma once

#include <string_view>

namespace kelvato {

/// What follows the program's name in a Windows command line, as DOS gave
/// a program its command tail, less the one blank or tab that separates it
/// from the name: further blanks, the quotes and the spacing all as typed.
/// (The title drops leading blanks anyway; without the separator the whole
/// text of "kelvato2 /?" is "/?", as on POSIX.) The name is skipped as the
/// C run-time reads it: up to the first blank or tab outside double quotes,
/// or up to a "/?" outside them, which no file name can hold, so that
/// "kelvato2/?" asks for the usage as it did under DOS.
std::wstring_view commandLineTail(std::wstring_view commandLine);

}  // namespace kelvato
