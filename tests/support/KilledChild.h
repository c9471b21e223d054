// A child process that reports progress through a pipe and is killed with
// SIGKILL at a moment of the test's choosing — for tests that show what a
// hard kill leaves behind.
//
//   Testing::KilledChild<int64_t> child([](auto report) { for (int64_t i = 1;; ++i) { Work(i); report(i); } });
//   child.ReadUpTo(200);           // let it get some way
//   ASSERT_TRUE(child.Kill());     // SIGKILL, reaped; true when the kill ended it
//   int64_t last = child.last;     // the last value it reported, drained after the kill
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace Testing {

template <class T>
class KilledChild {
public:
    // Forks; the child runs `body(report)` and never returns (it exits on a broken pipe).
    explicit KilledChild(const std::function<void(const std::function<void(T)>&)>& body) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        _pid = ::fork();
        if (_pid == 0) {
            ::close(fds[0]);
            const int out = fds[1];
            body([out](T value) {
                if (::write(out, &value, sizeof value) != sizeof value) ::_exit(4);
            });
            ::_exit(0);
        }
        ::close(fds[1]);
        _reads = fds[0];
    }
    KilledChild(const KilledChild&) = delete;
    ~KilledChild() {
        if (_pid > 0 && !_reaped) Kill();
        if (_reads >= 0) ::close(_reads);
    }

    [[nodiscard]] bool Started() const noexcept { return _pid > 0 && _reads >= 0; }

    // Reads up to `count` reports (fewer if the child stops), keeping the last.
    void ReadUpTo(int count) {
        for (int n = 0; n < count; ++n) {
            T value{};
            if (::read(_reads, &value, sizeof value) != sizeof value) return;
            last = value;
        }
    }

    // SIGKILL, reap, then drain what it sent before it died. True when the
    // kill is what ended it.
    bool Kill() {
        ::kill(_pid, SIGKILL);
        int status = 0;
        const bool reaped = ::waitpid(_pid, &status, 0) == _pid;
        _reaped = true;
        ReadUpTo(1 << 30);
        return reaped && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    T last{};  // the last value reported (T{} until one is)

private:
    pid_t _pid = -1;
    int _reads = -1;
    bool _reaped = false;
};

}  // namespace Testing
