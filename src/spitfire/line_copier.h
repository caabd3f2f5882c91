#pragma once

#include <string_view>

#include "host/host.h"
#include "spitfire/text_input.h"

namespace kelvato {

/// What a pass over a list does with its lines.
class LineVisitor {
 public:
  virtual ~LineVisitor() = default;

  /// Whether the next lines must be seen one at a time; once false, every
  /// line left is kept without being seen.
  virtual bool seesLines() const = 0;

  /// Sees one line (without its ending); true when it is to be kept. It may
  /// write to the output only while no line has been kept yet.
  virtual bool see(std::string_view line) = 0;

  /// Writes kept lines: `bytes` are whole lines with their CR LF endings.
  virtual void write(std::string_view bytes) = 0;

  /// Writes one kept line, to be ended with CR LF.
  virtual void writeLine(std::string_view line) = 0;
};

/// Passes every line of `input` to `visitor` in order, to the end of the
/// input, and writes what it keeps. Runs of plain lines (see PlainLines)
/// are written as blocks; the rest goes line by line through the list
/// rules. Stops with the interruption Failure, at a line boundary, when a
/// stop request has arrived.
void copyLines(Host& host, TextInput& input, LineVisitor& visitor);

}  // namespace kelvato
