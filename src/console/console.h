#pragma once

#include <span>
#include <string>
#include <string_view>

#include "console/screen.h"
#include "host/host.h"

namespace kelvato {

/// Whether a console write ends its line.
enum class LineEnd { kNo, kYes };

/// Whether the screens worth reading are held for someone to read them:
/// tones sound and timed pauses wait. Not held, both return at once.
enum class Holding { kHeld, kNotHeld };

/// The 80x25 colour text console with its layout rules (the fit test, the
/// pending state after column 80, scrolling of rows 1-24), the speaker and
/// the timed pause. The screen is kept here; the host's terminal is told
/// every change. Console writes that fail raise Failure like any other.
class Console {
 public:
  explicit Console(Host& host, Holding holding = Holding::kHeld);

  void clearScreen();
  void setColours(int foreground, int background);
  void moveToColumn(int column);
  void printText(std::string_view text, LineEnd end);
  void printNumber(float value, LineEnd end);
  void printFormatted(std::string_view templ, std::span<const float> values, LineEnd end);
  void printEmptyLine();

  /// Starts a tone of `hertz` for `ticks` clock ticks (1/18.2 s) and returns
  /// at once; waits first for a tone that is still sounding. Nothing sounds
  /// when the screens are not held.
  void tone(double hertz, double ticks);

  /// The click, then waits until the clock text has changed `seconds` times;
  /// when the screens are not held, only pushes out what is shown.
  void TimedPause(float seconds);

  const Screen& screen() const { return screen_; }

 private:
  void writeItem(std::string_view text);
  void lineEnd();

  Host& host_;
  Holding holding_;
  Screen screen_;
  double toneEnds_ = 0;  // monotonic seconds at which the last tone stops
};

inline constexpr double kAlarmHertz = 200;
inline constexpr double kAlarmTicks = 10;
inline constexpr double kClickHertz = 8000;
inline constexpr double kClickTicks = 0.5;
inline constexpr double kTicksPerSecond = 18.2;

}  // namespace kelvato
