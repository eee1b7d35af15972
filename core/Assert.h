#pragma once
// QV_ASSERT(condition, message): a check of something only a programming fault can make false
// (a broken invariant, a call out of order, a wiring mistake), never of data read from a file
// or typed by a user; those are logged and skipped where they are read. The check is active
// wherever NDEBUG is not set (the debug and sanitizer builds the tests run in): a false
// condition prints the file, line, condition and message on standard error and aborts, so the
// test that reached it fails at the fault instead of running on into silence. In a release
// build the condition is compiled but not evaluated.

namespace Debug {

[[noreturn]] void AssertFailed(const char* file, int line, const char* condition, const char* message);

}  // namespace Debug

#ifdef NDEBUG
#define QV_ASSERT(condition, message) ((void)sizeof(!(condition)), (void)sizeof(message))
#else
#define QV_ASSERT(condition, message) \
    ((condition) ? (void)0 : ::Debug::AssertFailed(__FILE__, __LINE__, #condition, (message)))
#endif
