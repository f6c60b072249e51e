#pragma once

// What the AppState source files share. Not for other callers.

#include <type_traits>
#include <utility>

#include "app_state.h"

namespace app_state_detail {

// Runs `work` on the store worker, then reloads every list; the future ends after the
// reload and carries what `work` answered. A failure of `work` skips the reload.
template <class F>
auto writeThenReload(AppState* s, F&& work) {
    using R = std::invoke_result_t<std::decay_t<F>>;
    if constexpr (std::is_void_v<R>) {
        return s->onStoreWorker(std::forward<F>(work))
            .then(s, [s] { return s->refreshData(); })
            .unwrap();
    } else {
        return s->onStoreWorker(std::forward<F>(work))
            .then(s, [s](R result) { return s->refreshData().then([result] { return result; }); })
            .unwrap();
    }
}

}  // namespace app_state_detail
