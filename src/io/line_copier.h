#pragma once

#include <cstddef>
#include <string_view>
#include <type_traits>

#include "host/host.h"
#include "host/stop_check.h"
#include "io/plain_lines.h"
#include "io/text_input.h"

namespace kelvato {

/// What a pass over a list does with its lines.
class LineVisitor {
 public:
  virtual ~LineVisitor() = default;

  /// Whether the next lines must be seen one at a time; once false, every
  /// line left is kept without being seen.
  virtual bool seesLines() const = 0;

  /// Looks at one line (without its ending): true when it is to be kept. It
  /// may write to the output only while no line has been kept yet.
  virtual bool keeps(std::string_view line) = 0;

  /// Writes kept lines: `bytes` are whole lines with their CR LF endings.
  virtual void write(std::string_view bytes) = 0;

  /// Writes one kept line, to be ended with CR LF.
  virtual void writeLine(std::string_view line) = 0;
};

namespace line_copier {

/// The kept lines of one buffer, gathered into contiguous blocks.
template <class Visitor>
class KeptBytes {
 public:
  KeptBytes(std::string_view bytes, Visitor& visitor) : bytes_(bytes), visitor_(visitor) {}

  /// Keeps [from, to) of the buffer.
  void keep(std::size_t from, std::size_t to) {
    if (from == to) return;
    if (from != end_) flush();
    if (start_ == end_) start_ = from;
    end_ = to;
  }

  void flush() {
    if (start_ != end_) visitor_.write(bytes_.substr(start_, end_ - start_));
    start_ = end_;
  }

 private:
  std::string_view bytes_;
  Visitor& visitor_;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
};

/// Takes the plain lines at the front of the buffer; how many bytes they cover.
template <class Visitor>
std::size_t copyPlainRun(std::string_view bytes, PlainLines& lines, Visitor& visitor) {
  KeptBytes<Visitor> kept(bytes, visitor);
  for (std::string_view line; visitor.seesLines() && lines.next(line);) {
    if (visitor.keeps(line)) {
      kept.keep(static_cast<std::size_t>(line.data() - bytes.data()), lines.taken());
    }
  }
  if (!visitor.seesLines()) {
    const std::size_t from = lines.taken();
    lines.takeAll();
    kept.keep(from, lines.taken());
  }
  kept.flush();
  return lines.taken();
}

}  // namespace line_copier

/// Passes every line of `input` to `visitor` in order, to the end of the
/// input, and writes what it keeps. Runs of plain lines (see PlainLines)
/// are written as blocks; the rest goes line by line through the list
/// rules. A stop request is looked at once per read buffer (up to 64 KiB of
/// lines): then it stops with the interruption Failure, between two lines. A template over the
/// visitor's own (final) class, so that the calls for each line are direct.
template <class Visitor>
void copyLines(Host& host, TextInput& input, Visitor& visitor) {
  static_assert(std::is_base_of_v<LineVisitor, Visitor> && std::is_final_v<Visitor>);
  while (!input.atEnd()) {
    stopIfRequested(host);
    const std::string_view bytes = input.buffered();
    PlainLines lines(bytes);
    if (const std::size_t taken = line_copier::copyPlainRun(bytes, lines, visitor)) {
      input.skip(taken);
      continue;
    }
    if (!lines.broken() && input.readAhead()) continue;  // a line runs past the buffer
    const std::string_view line = input.readLine();
    if (!visitor.seesLines() || visitor.keeps(line)) visitor.writeLine(line);
  }
}

}  // namespace kelvato
