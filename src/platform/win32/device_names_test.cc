/*
 * Holds tables of names and paths on both sides of the device rule and passes them straight to the
 * two functions as text, so no device or file is opened.
 */
#include "platform/win32/device_names.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvato {
namespace {

std::string narrow(std::wstring_view text) { return std::string(text.begin(), text.end()); }

TEST(DeviceNamesTest, DeviceNamesWithAnyExtensionInAnyCase) {
  for (const wchar_t* name : {L"CON", L"con", L"Prn", L"AUX", L"NUL", L"nul.txt", L"NUL.BBS.BAK",
                              L"COM1", L"com9.log", L"LPT1", L"lpt9", L"COM\u00B9", L"LPT\u00B3.x",
                              L"CONIN$", L"conout$", L"CLOCK$", L"NUL ", L"nul  .txt", L"CON."}) {
    EXPECT_TRUE(isDeviceName(name)) << narrow(name);
  }
}

TEST(DeviceNamesTest, NamesThatOnlyLookLikeDevices) {
  // Each breaks one part of the rule: ".NUL" has nothing before its dot, "C0M1" has a zero for the
  // letter O, and "NULL.TXT" has one letter too many.
  for (const wchar_t* name : {L"CONSOLE", L"NULL.TXT", L"COM0", L"COM10", L"LPT", L"COMA",
                              L"SFFILES.BBS", L"XCON", L".NUL", L"AUX_", L"", L"C0M1"}) {
    EXPECT_FALSE(isDeviceName(name)) << narrow(name);
  }
}

// A list or a backup can never be a device, wherever the name stands.
TEST(DeviceNamesTest, AnyNameAlongAPath) {
  for (const wchar_t* path : {L"C:\\SF\\NUL", L"C:\\CON\\SFFILES.BBS", L"aux.bbs", L"C:nul",
                              L"\\\\.\\COM1", L"files/prn.txt/x"}) {
    EXPECT_TRUE(namesDevice(path)) << narrow(path);
  }
  // "C:" has no text left once the drive is cut off, and "NULLS" shows that a name must match
  // whole, not just begin like a device.
  for (const wchar_t* path : {L"C:\\SF\\SFFILES.BBS", L"C:", L"C:\\", L"", L"NULLS\\CONS"}) {
    EXPECT_FALSE(namesDevice(path)) << narrow(path);
  }
}

}  // namespace
}  // namespace kelvato
