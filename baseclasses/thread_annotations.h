// What each lock guards and who must hold it, stated so that clang's thread-safety analysis
// (tools/lint) checks it at compile time. Empty for compilers without the analysis.
#pragma once

#if defined(__clang__)
#define THREAD_ANNOTATION(x) __attribute__((x))
#else
#define THREAD_ANNOTATION(x)
#endif

// A lock type, and a guard type that holds a lock for its scope.
#define CAPABILITY(name) THREAD_ANNOTATION(capability(name))
#define SCOPED_CAPABILITY THREAD_ANNOTATION(scoped_lockable)

// A member read and written only under the lock.
#define GUARDED_BY(lock) THREAD_ANNOTATION(guarded_by(lock))

// Lock order, where both locks are in view of one declaration.
#define ACQUIRED_BEFORE(...) THREAD_ANNOTATION(acquired_before(__VA_ARGS__))
#define ACQUIRED_AFTER(...) THREAD_ANNOTATION(acquired_after(__VA_ARGS__))

// A function that runs under the lock, and those that take, try or give it back.
#define REQUIRES(...) THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define ACQUIRE(...) THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define RELEASE(...) THREAD_ANNOTATION(release_capability(__VA_ARGS__))

// The caller holds the lock, as a check that the analysis cannot make itself has found: a pin's
// lock is its filter's, which the analysis does not know is the same object.
#define ASSERT_CAPABILITY(...) THREAD_ANNOTATION(assert_capability(__VA_ARGS__))
#define RETURN_CAPABILITY(lock) THREAD_ANNOTATION(lock_returned(lock))

// A function whose reads of guarded members take no lock on purpose; the reason stands beside it.
#define LOCK_FREE_READ THREAD_ANNOTATION(no_thread_safety_analysis)
// A function whose locking the analysis cannot follow (a lock tried in a scope, a lambda run under
// its caller's lock); the reason stands beside it.
#define NO_THREAD_SAFETY_ANALYSIS THREAD_ANNOTATION(no_thread_safety_analysis)
