#pragma once

#include <memory>
#include <utility>

#include "host/host.h"

namespace kelvato::bench {

// Every operation of Host passed on to the real one. Made from the list of
// host operations, so an operation added there is forwarded here too.
#define KELVATO_BENCH_FORWARD(I, R, name, params, args) \
  R name params override { return real_->name args; }
#define KELVATO_BENCH_FORWARD_Host(I, R, name, params, args) \
  KELVATO_IF(I, Host, KELVATO_BENCH_FORWARD(I, R, name, params, args))

/// A host that does whatever `real` does; a subclass overrides the
/// operations it wants to change.
class ForwardingHost : public Host {
 public:
  explicit ForwardingHost(std::unique_ptr<Host> real) : real_(std::move(real)) {}

  Terminal& terminal() override { return real_->terminal(); }
  KELVATO_HOST_OPERATIONS(KELVATO_BENCH_FORWARD_Host)

 private:
  std::unique_ptr<Host> real_;
};

#undef KELVATO_BENCH_FORWARD_Host
#undef KELVATO_BENCH_FORWARD

}  // namespace kelvato::bench
