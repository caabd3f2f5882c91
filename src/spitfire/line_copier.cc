#include "spitfire/line_copier.h"

#include "host/stop_check.h"
#include "spitfire/plain_lines.h"

namespace kelvato {

namespace {

/// The kept lines of one buffer, gathered into contiguous blocks.
class KeptBytes {
 public:
  KeptBytes(std::string_view bytes, LineVisitor& visitor) : bytes_(bytes), visitor_(visitor) {}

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
  LineVisitor& visitor_;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
};

/// Takes the plain lines at the front of the buffer; how many bytes they cover.
std::size_t copyPlainRun(std::string_view bytes, PlainLines& lines, LineVisitor& visitor) {
  KeptBytes kept(bytes, visitor);
  for (std::string_view line; visitor.seesLines() && lines.next(line);) {
    if (visitor.see(line))
      kept.keep(static_cast<std::size_t>(line.data() - bytes.data()), lines.taken());
  }
  if (!visitor.seesLines()) {
    const std::size_t from = lines.taken();
    lines.takeAll();
    kept.keep(from, lines.taken());
  }
  kept.flush();
  return lines.taken();
}

}  // namespace

void copyLines(Host& host, TextInput& input, LineVisitor& visitor) {
  while (!input.atEnd()) {
    stopIfRequested(host);
    const std::string_view bytes = input.buffered();
    PlainLines lines(bytes);
    if (const std::size_t taken = copyPlainRun(bytes, lines, visitor)) {
      input.skip(taken);
      continue;
    }
    if (!lines.broken() && input.readAhead()) continue;  // a line runs past the buffer
    const std::string_view line = input.readLine();
    if (!visitor.seesLines() || visitor.see(line)) visitor.writeLine(line);
  }
}

}  // namespace kelvato
