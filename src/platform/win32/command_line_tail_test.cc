#include "platform/win32/command_line_tail.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvato {
namespace {

struct TailCase {
  std::wstring commandLine;
  std::wstring tail;
};

std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// As DOS gave the tail, less the separator: after the name and the blank or
// tab that ends it, the blanks, quotes and spacing as typed.
TEST(CommandLineTailTest, TheTextAfterTheProgramsName) {
  const TailCase cases[] = {
      {L"kelvato2", L""},
      {L"kelvato2 ", L""},
      {L"kelvato2 My Board", L"My Board"},
      {L"kelvato2 /?", L"/?"},
      {L"kelvato2    My   Board  ", L"   My   Board  "},
      {L"KELVATO2.EXE \"My Board\"", L"\"My Board\""},
      {L"kelvato2\tTabbed", L"Tabbed"},
      {L"\"C:\\Program Files\\Kelvato\\kelvato2.exe\" New files", L"New files"},
      {L"\"C:\\Program Files\\Kelvato\\kelvato2.exe\"", L""},
      // Quotes inside the name still only group; the name ends at a blank outside them.
      {L"C:\\\"Program Files\"\\kelvato2.exe x", L"x"},
      {L"\"C:\\Kelvato\"\\kelvato2.exe  x", L" x"},
      // An unclosed quote takes the rest into the name.
      {L"\"kelvato2 My Board", L""},
      {L"", L""},
      {L" kelvato2", L"kelvato2"},  // a blank first: the name is empty
      // "/?" glued to the name, as DOS took it; a "/" of a path is the name's.
      {L"kelvato2/?", L"/?"},
      {L"C:\\BBS\\KELVATO2.EXE/? x", L"/? x"},
      {L"C:/bbs/kelvato2.exe -n", L"-n"},
      {L"\"C:\\x/?y\\kelvato2.exe\" -n", L"-n"},
  };
  for (const TailCase& c : cases) {
    EXPECT_EQ(commandLineTail(c.commandLine), c.tail) << narrow(c.commandLine);
  }
}

}  // namespace
}  // namespace kelvato
