#pragma once

#include <deque>
#include <set>
#include <string>

namespace kelvato {

/// What the host has to tell the operator about what it could not do
/// as asked but went on without, until the run takes it (Host::nextNotice).
class HostNotices {
 public:
  void add(std::string notice) { pending_.push_back(std::move(notice)); }
  /// Adds `notice` only the first time `topic` comes up in the run.
  void addOnce(const std::string& topic, std::string notice) {
    if (firstTime(topic)) add(std::move(notice));
  }
  /// Whether `topic` comes up for the first time in the run; it has from
  /// now on.
  bool firstTime(const std::string& topic) { return told_.insert(topic).second; }
  /// The oldest notice, taken out; empty when none is left.
  std::string next() {
    if (pending_.empty()) return {};
    std::string notice = std::move(pending_.front());
    pending_.pop_front();
    return notice;
  }

 private:
  std::deque<std::string> pending_;
  std::set<std::string> told_;
};

}  // namespace kelvato
