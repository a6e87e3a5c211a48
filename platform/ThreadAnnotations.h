// Lock annotations for clang's -Wthread-safety; they expand to nothing elsewhere.
// They document who holds what, and clang checks it where it can.
#pragma once

#if defined(__clang__)
#define TARVEN_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define TARVEN_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) TARVEN_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY TARVEN_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) TARVEN_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) TARVEN_THREAD_ANNOTATION(pt_guarded_by(x))
#define ACQUIRE(...) TARVEN_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) TARVEN_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) TARVEN_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define REQUIRES(...) TARVEN_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) TARVEN_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
