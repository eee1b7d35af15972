// The main function of every test program. Besides running the tests, it can note which tests
// ran code on more than one thread: with QV_THREADED_TESTS naming a folder, each such test's
// full name and source file are appended to <folder>/<program>.txt. The ThreadSanitizer pass of
// ./test builds and runs only the tests listed there (tests/CMakeLists.txt,
// cmake/QvTestSuites.cmake), since only they can race.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

std::atomic<unsigned long> g_threadsStarted{0};
// Threads alive before the first test: the sanitizer's own may run beside the program.
int g_baselineThreads = 1;

using ThreadStart = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

// Threads alive in the process now, this one included.
int LiveThreads() {
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return 1;
    int count = 0;
    while (const dirent* entry = readdir(tasks))
        if (entry->d_name[0] != '.') ++count;
    closedir(tasks);
    return count;
}

// A test is threaded when another thread was alive as it began or ended, or when one was
// started while it ran (and perhaps joined before it ended).
class ThreadedTestRecorder : public testing::EmptyTestEventListener {
public:
    explicit ThreadedTestRecorder(std::string path) : path_(std::move(path)) {}

    void OnTestStart(const testing::TestInfo&) override {
        startedBefore_ = g_threadsStarted.load();
        othersAtStart_ = LiveThreads() > g_baselineThreads;
    }
    void OnTestEnd(const testing::TestInfo& test) override {
        if (!othersAtStart_ && g_threadsStarted.load() == startedBefore_ && LiveThreads() <= g_baselineThreads) return;
        // "Suite.Test File.cpp": the ThreadSanitizer build compiles only the files named.
        const std::string source = test.file() ? test.file() : "";
        const std::string line = std::string(test.test_suite_name()) + "." + test.name() + " " +
                                 source.substr(source.find_last_of('/') + 1) + "\n";
        // One append per line: test programs running side by side never interleave their lines.
        const int list = open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (list < 0) return;
        if (write(list, line.data(), line.size()) < 0) perror(path_.c_str());
        close(list);
    }

private:
    std::string path_;
    unsigned long startedBefore_ = 0;
    bool othersAtStart_ = false;
};

}  // namespace

// A sanitizer's runtime starts each thread through its own pthread_create, a weak symbol that the
// definition below replaces. Linked into the program (Clang's runtimes are), it is not found by
// looking past the program, so its interceptor is called by name; a sanitizer cannot follow a
// thread it did not see start (ThreadSanitizer stops at the thread's first call). Older runtimes
// name it with two underscores, newer ones with three.
extern "C" int __interceptor_pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)
    __attribute__((weak));
extern "C" int ___interceptor_pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)
    __attribute__((weak));

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QV_THREADS_INTERCEPTED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QV_THREADS_INTERCEPTED 1
#endif
#endif

namespace {

ThreadStart Interceptor() {
    if (___interceptor_pthread_create) return ___interceptor_pthread_create;
    return __interceptor_pthread_create;
}

ThreadStart NextThreadStart() {
    if (const ThreadStart interceptor = Interceptor()) return interceptor;
    return reinterpret_cast<ThreadStart>(dlsym(RTLD_NEXT, "pthread_create"));
}

}  // namespace

// Every thread of a test program, its libraries' included, starts here first: the count of
// threads started is what the recorder compares.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
    static const ThreadStart next = NextThreadStart();
    if (!next) return EAGAIN;
    g_threadsStarted.fetch_add(1);
    return next(thread, attr, start, arg);
}

int main(int argc, char** argv) {
#ifdef QV_THREADS_INTERCEPTED
    // Without its interceptor the sanitizer would check none of the tests' threads, and say nothing.
    if (!Interceptor()) {
        std::fprintf(stderr,
                     "%s: built with a sanitizer whose runtime names its thread start neither "
                     "__interceptor_pthread_create nor ___interceptor_pthread_create: its threads "
                     "would go unchecked (tests/support/TestMain.cpp)\n",
                     program_invocation_short_name);
        return 1;
    }
#endif
    testing::InitGoogleTest(&argc, argv);
    if (const char* folder = std::getenv("QV_THREADED_TESTS")) {
        g_baselineThreads = LiveThreads();
        const std::string path = std::string(folder) + "/" + program_invocation_short_name + ".txt";
        testing::UnitTest::GetInstance()->listeners().Append(new ThreadedTestRecorder(path));
    }
    return RUN_ALL_TESTS();
}
