#pragma once

// The worker hands its results to the GUI thread through queued signals. Qt posts each queued call
// under its own futex-based locks, which ThreadSanitizer cannot see, so an instrumented build would
// report the data the worker wrote before an emit and the window read in the slot as a race. Under
// ThreadSanitizer only, the worker marks a release just before each emit and the window an acquire
// before it handles an event, which gives TSan the worker-to-window ordering Qt's queue gives. The
// ordering runs one way only, as the queue's does: nothing the window does orders the worker's
// later writes, so the window reading the project while the worker writes it is still reported.
// Ordinary builds compile all of this away.

#if defined(__SANITIZE_THREAD__)
#define LIRAVON_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define LIRAVON_THREAD_SANITIZER 1
#endif
#endif

#ifdef LIRAVON_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace thread_handoff {

#ifdef LIRAVON_THREAD_SANITIZER
inline char token;
// Called by the sending thread just before it emits a queued signal.
inline void sending() { __tsan_release(&token); }
// Called by the receiving thread before it handles an event.
inline void received() { __tsan_acquire(&token); }
#else
inline void sending() {}
inline void received() {}
#endif

}  // namespace thread_handoff
