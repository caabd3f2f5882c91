/*
 * Finds an input-event device that can play tones and drives it from two sides: a caller writes
 * the tone and sets its deadline, and one background thread waits for that deadline and writes the
 * off event. The mutex guards the deadline and the stop flag, and the writes are made under it
 * too, so on and off events reach the device in the order the deadlines changed. Callers notify
 * the thread after changing either, and it then looks at both again.
 */
#include "platform/posix/process/pc_speaker.h"

#include <fcntl.h>
#include <glob.h>
#include <linux/input.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "base/time_units.h"

namespace kelvato {

namespace {

constexpr const char* kSpeakerDevice = "/dev/input/by-path/platform-pcspkr-event-spkr";
constexpr const char* kEventDevices = "/dev/input/event*";
constexpr double kLongestSeconds = 3600;  // keeps deadlines far from overflow
constexpr std::size_t kBitsPerByte = 8;

int openForWriting(const char* path) { return ::open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC); }

// The kernel fills one bit for each sound code the device supports. SND_TONE is 2, so the test
// looks at byte 0 with mask 4. A device that refuses the query counts as having no tones.
bool soundsTones(int fd) {
  std::array<unsigned char, SND_MAX / kBitsPerByte + 1> bits{};
  if (ioctl(fd, EVIOCGBIT(EV_SND, bits.size()), bits.data()) < 0) return false;
  return (bits[SND_TONE / kBitsPerByte] & (1u << (SND_TONE % kBitsPerByte))) != 0;
}

std::vector<std::string> eventDevices() {
  std::vector<std::string> paths;
  glob_t found{};
  if (glob(kEventDevices, 0, nullptr, &found) == 0) {
    paths.assign(found.gl_pathv, found.gl_pathv + found.gl_pathc);
  }
  globfree(&found);
  return paths;
}

// The named speaker device first, else any event device that plays tones.
int findSpeakerDevice() {
  // The named device is taken without asking what it supports; only the fallback candidates are
  // asked.
  if (int fd = openForWriting(kSpeakerDevice); fd >= 0) return fd;
  for (const std::string& path : eventDevices()) {
    const int fd = openForWriting(path.c_str());
    if (fd < 0) continue;
    if (soundsTones(fd)) return fd;
    ::close(fd);
  }
  return -1;
}

}  // namespace

std::unique_ptr<PcSpeaker> PcSpeaker::open() {
  const int fd = findSpeakerDevice();
  if (fd < 0) return nullptr;
  try {
    return std::make_unique<PcSpeaker>(fd);
  } catch (...) {
    return nullptr;  // the constructor closed the device
  }
}

PcSpeaker::PcSpeaker(int fd) : fd_(fd) {
  // The thread starts with the terminating signals blocked, so they always
  // reach the main thread and cut its sleep short.
  sigset_t terminating;
  sigset_t previous;
  sigemptyset(&terminating);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&terminating, signal);
  pthread_sigmask(SIG_BLOCK, &terminating, &previous);
  try {
    thread_ = std::thread([this] { switchOffAtDeadlines(); });
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::close(fd_);
    throw;
  }
  // The caller gets its old mask back, while the new thread keeps the blocked one it inherited
  // when it was created.
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

PcSpeaker::~PcSpeaker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_one();
  // The join comes before the close because the thread may still write a last off event to the
  // descriptor.
  thread_.join();
  ::close(fd_);
}

void PcSpeaker::startTone(double hertz, double seconds) noexcept {
  // NaN would pass through clamp unchanged, so values that are not finite become 0 first. A length
  // of 0 still sends the tone, and the thread switches it off at once.
  const double length = std::isfinite(seconds) ? std::clamp(seconds, 0.0, kLongestSeconds) : 0.0;
  const double pitch = std::isfinite(hertz) ? std::clamp(hertz, 0.0, kHighestToneHertz) : 0.0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    sendTone(static_cast<int>(std::lround(pitch)));
    offAt_ = Clock::now() +
             std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(length));
  }
  changed_.notify_one();
}

void PcSpeaker::switchOffAtDeadlines() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    if (!offAt_) {
      // No predicate is needed: after any wake-up, even a spurious one, the loop checks the stop
      // flag and the deadline afresh.
      changed_.wait(lock);
    } else if (Clock::now() >= *offAt_) {
      sendTone(0);
      offAt_.reset();
    } else {
      changed_.wait_until(lock, *offAt_);
    }
  }
  if (offAt_) sendTone(0);  // never leave the speaker sounding after the program
}

void PcSpeaker::sendTone(int hertz) noexcept {
  input_event event{};
  event.type = EV_SND;
  event.code = SND_TONE;
  event.value = hertz;
  // A lost event only loses a sound.
  [[maybe_unused]] const ssize_t ignored = ::write(fd_, &event, sizeof event);
}

}  // namespace kelvato
