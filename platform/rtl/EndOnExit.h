#pragma once
// EndOnExit: closes a bracket (EndUpdate, Unlock, EndLock, EnableControls) on every way out of a scope.
//
//   BeginUpdate();
//   EndOnExit end([&] { EndUpdate(); });
//
// Unlike ScopeExit, the closing half may raise: closing an update bracket refilters, recalculates and
// notifies, and a failure there on a normal exit must reach the caller. While another exception is
// already on its way out, that one wins and the closing half's own failure is dropped (a second
// exception during unwinding would end the program).
#include <exception>
#include <utility>

template <class F>
class [[nodiscard]] EndOnExit {
public:
  explicit EndOnExit(F f) noexcept(noexcept(F(std::move(f)))) : FFunc(std::move(f)) {}
  EndOnExit(const EndOnExit&) = delete;
  EndOnExit& operator=(const EndOnExit&) = delete;
  ~EndOnExit() noexcept(false) {
    if (std::uncaught_exceptions() > FPending) {
      try {
        FFunc();
      } catch (...) {
      }
    } else {
      FFunc();
    }
  }

private:
  F FFunc;
  int FPending = std::uncaught_exceptions();
};
