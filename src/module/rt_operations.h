#pragma once

// Which host operation each entry of the run-time table carries: the one
// list that both sides of the table are made from. The module fills every
// entry from it (rt_module.cc); the program's host forwards each operation
// through the entry listed for it (rt_host.cc), and its classes override
// every operation of the interfaces or they do not build. So an operation
// added to an interface and not here, or an entry added to the table and
// not here, or listed twice, or of another form than its operation's, does
// not build.

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

#include "module/rt_abi.h"

namespace kelvato::rt {

template <class Member>
struct MemberOf;
template <class Class, class T>
struct MemberOf<T Class::*> {
  using type = T;
};

/// An entry of the table, `Entry` (a member of kelvato_rt_table), and the
/// operation it carries, `Method` (a member of a host interface).
template <auto Entry, auto Method>
struct Operation {
  static_assert(std::is_same_v<typename MemberOf<decltype(Entry)>::type, EntryOf<Method>>,
                "a table entry must have the C form of the operation it carries");
  static constexpr auto entry = Entry;
  static constexpr auto method = Method;
};

/// Every entry of the table after its basics that an operation carries, in
/// the table's order.
using Operations = std::tuple<
    Operation<&kelvato_rt_table::HostFile_read, &HostFile::read>,
    Operation<&kelvato_rt_table::HostFile_readAt, &HostFile::readAt>,
    Operation<&kelvato_rt_table::HostFile_write, &HostFile::write>,
    Operation<&kelvato_rt_table::HostFile_sync, &HostFile::sync>,
    Operation<&kelvato_rt_table::HostFile_syncEntry, &HostFile::syncEntry>,
    Operation<&kelvato_rt_table::HostFile_close, &HostFile::close>,
    Operation<&kelvato_rt_table::HostFile_stamp, &HostFile::stamp>,
    Operation<&kelvato_rt_table::HostFile_tryLock, &HostFile::tryLock>,
    Operation<&kelvato_rt_table::Terminal_clear, &Terminal::clear>,
    Operation<&kelvato_rt_table::Terminal_text, &Terminal::text>,
    Operation<&kelvato_rt_table::Terminal_lineEnd, &Terminal::lineEnd>,
    Operation<&kelvato_rt_table::Terminal_flush, &Terminal::flush>,
    Operation<&kelvato_rt_table::Terminal_finish, &Terminal::finish>,
    Operation<&kelvato_rt_table::Host_openForReading, &Host::openForReading>,
    Operation<&kelvato_rt_table::Host_createForWriting, &Host::createForWriting>,
    Operation<&kelvato_rt_table::Host_environment, &Host::environment>,
    Operation<&kelvato_rt_table::Host_commandLineText, &Host::commandLineText>,
    Operation<&kelvato_rt_table::Host_startTone, &Host::startTone>,
    Operation<&kelvato_rt_table::Host_monotonicSeconds, &Host::monotonicSeconds>,
    Operation<&kelvato_rt_table::Host_localTimeOfDayMicros, &Host::localTimeOfDayMicros>,
    Operation<&kelvato_rt_table::Host_sleepFor, &Host::sleepFor>,
    Operation<&kelvato_rt_table::Host_pendingStop, &Host::pendingStop>,
    Operation<&kelvato_rt_table::Host_reportProblem, &Host::reportProblem>,
    Operation<&kelvato_rt_table::Host_finishInterruptedRewrite, &Host::finishInterruptedRewrite>,
    Operation<&kelvato_rt_table::Host_nextNotice, &Host::nextNotice>,
    Operation<&kelvato_rt_table::Host_checkSettings, &Host::checkSettings>,
    Operation<&kelvato_rt_table::Host_outputIsTerminal, &Host::outputIsTerminal>,
    Operation<&kelvato_rt_table::Host_mayLeaveAlone, &Host::mayLeaveAlone>,
    Operation<&kelvato_rt_table::Host_createScratchFile, &Host::createScratchFile>,
    Operation<&kelvato_rt_table::Host_takeBoardRights, &Host::takeBoardRights>,
    Operation<&kelvato_rt_table::Host_checkReplaceable, &Host::checkReplaceable>,
    Operation<&kelvato_rt_table::Host_createReplacement, &Host::createReplacement>,
    Operation<&kelvato_rt_table::ReplacementFile_commit, &ReplacementFile::commit>>;

/// The entries of an older form that no operation carries any more: the
/// module fills them (rt_v7_entries.cc), the program never calls them.
inline constexpr std::size_t kOlderEntries = 3;

inline constexpr std::size_t kOperationCount = std::tuple_size_v<Operations>;

/// Calls `f` with each operation of the list (a value of its type), in order.
template <class F>
constexpr void forEachOperation(F&& f) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (f(std::tuple_element_t<I, Operations>{}), ...);
  }
  (std::make_index_sequence<kOperationCount>());
}

// The checks. Two member pointers are the same member exactly when they
// make the same template argument (an equality test is not a constant for
// virtual functions).
template <auto A, auto B>
inline constexpr bool kSameMember = false;
template <auto A>
inline constexpr bool kSameMember<A, A> = true;

/// The place of `Method` in the list; kOperationCount when it is not there.
template <auto Method>
consteval std::size_t placeOf() {
  std::size_t place = kOperationCount;
  std::size_t i = 0;
  forEachOperation([&](auto operation) {
    if (kSameMember<decltype(operation)::method, Method>) place = i;
    ++i;
  });
  return place;
}

/// Whether every entry and every operation is listed once.
consteval bool eachListedOnce() {
  bool once = true;
  forEachOperation([&](auto one) {
    std::size_t entries = 0;
    std::size_t methods = 0;
    forEachOperation([&](auto other) {
      entries += kSameMember<decltype(one)::entry, decltype(other)::entry>;
      methods += kSameMember<decltype(one)::method, decltype(other)::method>;
    });
    once = once && entries == 1 && methods == 1;
  });
  return once;
}

// Every member after the basics is an entry (a function pointer), so the
// table's size tells how many there are.
inline constexpr std::size_t kTableEntries =
    (sizeof(kelvato_rt_table) - offsetof(kelvato_rt_table, release_file) -
     sizeof(kelvato_rt_table::release_file)) /
    sizeof(void (*)());
static_assert(kOperationCount + kOlderEntries == kTableEntries,
              "every entry of the table needs its line in Operations, and no other");
static_assert(eachListedOnce(), "an entry or an operation is listed twice in Operations");

/// The entry that carries `Method`; does not build when none does.
template <auto Method>
struct EntryFor {
  static constexpr std::size_t place = placeOf<Method>();
  static_assert(place < kOperationCount,
                "a host operation without its entry in the table (module/rt_operations.h)");
  static constexpr auto entry = std::tuple_element_t<place, Operations>::entry;
};

}  // namespace kelvato::rt
