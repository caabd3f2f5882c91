#include "test_support/fake_host.h"

#include <algorithm>

#include "errors/failure.h"

namespace kelvato::testing {

namespace {

constexpr std::int64_t kMicrosPerDay = 86400LL * 1000000;

/// An open in-memory file; writes land in the host's map at once, as on a disk.
class FakeFile : public HostFile {
 public:
  FakeFile(FakeHost& host, std::string path) : host_(host), path_(std::move(path)) {
    ++host_.openFiles;
  }
  ~FakeFile() override {
    if (open_) --host_.openFiles;
  }

  std::size_t read(char* buffer, std::size_t size) override {
    host_.operation("read", path_);
    std::size_t got = copyOut(position_, buffer, size);
    position_ += got;
    return got;
  }

  std::size_t readAt(std::uint64_t offset, char* buffer, std::size_t size) override {
    host_.operation("readAt", path_);
    return copyOut(offset, buffer, size);
  }

  void write(const char* data, std::size_t size) override {
    host_.operation("write", path_);
    host_.writeSizes.push_back(size);
    // Like a write(2) loop on a full disk: what fits lands, then ENOSPC.
    const std::size_t fits = host_.roomFor(size);
    host_.files[path_].append(data, fits);
    host_.bytesWritten += static_cast<long>(fits);
    if (fits < size) raiseFailure(FailureKind::kIo, path_ + ": No space left on device");
  }

  void sync() override {
    host_.operation("sync", path_);
    host_.noteSynced(path_);
  }

  void close() override {
    if (!open_) return;
    open_ = false;
    --host_.openFiles;
    host_.operation("close", path_);
  }

 private:
  std::size_t copyOut(std::uint64_t offset, char* buffer, std::size_t size) {
    const std::string& content = host_.files[path_];
    if (offset >= content.size()) return 0;
    std::size_t got = std::min<std::size_t>(size, content.size() - offset);
    std::copy_n(content.data() + offset, got, buffer);
    return got;
  }

  FakeHost& host_;
  std::string path_;
  std::uint64_t position_ = 0;
  bool open_ = true;
};

}  // namespace

void FakeTerminal::clear(Colours) {
  onOperation_();
  endRow();
  ++clears;
}

void FakeTerminal::text(int column, std::string_view bytes, Colours) {
  onOperation_();
  std::size_t start = static_cast<std::size_t>(column - 1);
  if (row_.size() < start + bytes.size()) row_.resize(start + bytes.size(), ' ');
  row_.replace(start, bytes.size(), bytes);
}

void FakeTerminal::lineEnd() {
  onOperation_();
  output += row_;
  output += '\n';
  row_.clear();
}

void FakeTerminal::flush() {
  onOperation_();
  ++flushes;
}

void FakeTerminal::finish() noexcept { endRow(); }

void FakeTerminal::endRow() {
  if (row_.empty()) return;
  output += row_;
  output += '\n';
  row_.clear();
}

FakeHost::FakeHost() : terminal_([this] { operation("terminal"); }) {}

FakeHost::~FakeHost() = default;

void FakeHost::operation(const char* what) { operation(what, ""); }

void FakeHost::operation(const char* what, std::string_view path) {
  ++operations;
  operationLog.emplace_back(what);
  operationPaths.emplace_back(path);
  if (poweredOff) throw PowerCut();
  if (operations == powerCutAtOperation) {
    cutPower();
    throw PowerCut();
  }
  if (operations == signalAtOperation) signal = signalToSend;
  if (operations == failAtOperation) {
    raiseFailure(FailureKind::kIo, std::string("injected failure of ") + what);
  }
}

std::unique_ptr<HostFile> FakeHost::openForReading(std::string_view dosPath) {
  operation("openForReading", dosPath);
  std::string path(dosPath);
  if (unopenable.count(path) || !files.count(path)) {
    raiseFailure(FailureKind::kIo, path + ": No such file or directory");
  }
  return std::make_unique<FakeFile>(*this, path);
}

std::unique_ptr<HostFile> FakeHost::createForWriting(std::string_view dosPath) {
  operation("createForWriting", dosPath);
  std::string path(dosPath);
  if (unopenable.count(path)) raiseFailure(FailureKind::kIo, path + ": Permission denied");
  noteCreated(path);
  files[path].clear();
  return std::make_unique<FakeFile>(*this, path);
}

std::size_t FakeHost::roomFor(std::size_t size) const {
  std::size_t room = size;
  if (diskFullAfterBytes >= 0) {
    room =
        std::min(room, static_cast<std::size_t>(std::max(0L, diskFullAfterBytes - bytesWritten)));
  }
  if (diskCapacity >= 0) {
    long used = 0;
    for (const auto& [path, content] : files) used += static_cast<long>(content.size());
    room = std::min(room, static_cast<std::size_t>(std::max(0L, diskCapacity - used)));
  }
  return room;
}

void FakeHost::noteCreated(const std::string& path) {
  // The first write to a file in this run: what was there before is durable.
  auto [entry, first] = durable_.try_emplace(path);
  if (first) {
    auto existing = files.find(path);
    if (existing != files.end()) entry->second.synced = existing->second;
  }
  entry->second.createdSinceSync = true;
}

void FakeHost::noteSynced(const std::string& path) {
  Durable& entry = durable_[path];
  entry.synced = files[path];
  entry.createdSinceSync = false;
}

std::map<std::string, std::string> FakeHost::filesAfterPowerCut(PowerCutModel model) const {
  std::map<std::string, std::string> after = files;
  if (model == PowerCutModel::kWritesLanded) return after;
  for (const auto& [path, entry] : durable_) {
    if (model == PowerCutModel::kTruncationsFirst && entry.createdSinceSync) {
      after[path].clear();
    } else if (entry.synced) {
      after[path] = *entry.synced;
    } else {
      after.erase(path);
    }
  }
  return after;
}

void FakeHost::cutPower() {
  files = filesAfterPowerCut(powerCutModel);
  poweredOff = true;
}

std::string FakeHost::environment(std::string_view name) {
  auto found = env.find(std::string(name));
  return found == env.end() ? std::string() : found->second;
}

void FakeHost::startTone(double hertz, double seconds) {
  operation("tone");
  tones.push_back({hertz, seconds, monotonic});
}

std::int64_t FakeHost::localTimeOfDayMicros() { return timeOfDayMicros % kMicrosPerDay; }

void FakeHost::sleepFor(double seconds) {
  sleeps.push_back(seconds);
  if (seconds <= 0) return;
  monotonic += seconds;
  timeOfDayMicros += static_cast<std::int64_t>(seconds * 1e6 + 0.5);
}

}  // namespace kelvato::testing
