/*
 * Forks one child per item, keeps a limited number alive and carries each result back to the
 * parent. The loop forks while items and room remain; otherwise it waits for a child to end,
 * drains its pipe and calls done. The map from pid to item and read end ties an ended process to
 * its work. Output crosses as bytes in the pipe, ok as the exit status.
 */
#include "app/child_pool.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include <sys/wait.h>
#include <unistd.h>

namespace tossaro {

bool runInChildren(const std::vector<std::string>& items, unsigned jobs,
                   const std::function<ChildResult(const std::string&)>& work,
                   const std::function<void(const std::string&, ChildResult)>& done) {
    struct Child {
        std::string item;
        int pipe = -1;
    };
    std::map<pid_t, Child> running;
    const unsigned together = std::max(1u, jobs);
    auto collect = [&] {
        int status = 0;
        pid_t pid = wait(&status);
        auto it = running.find(pid);
        if (it == running.end()) return;
        ChildResult r;
        char buf[4096];
        ssize_t n;
        while ((n = read(it->second.pipe, buf, sizeof buf)) > 0)
            r.output.append(buf, static_cast<size_t>(n));
        close(it->second.pipe);
        r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        Child c = std::move(it->second);
        running.erase(it);
        done(c.item, std::move(r));
    };
    for (size_t next = 0; next < items.size() || !running.empty();) {
        if (next < items.size() && running.size() < together) {
            int fds[2];
            if (pipe(fds) != 0) return false;
            const std::string& item = items[next++];
            // The child inherits unflushed stdio buffers, and would print their text again if its
            // work flushed them.
            std::fflush(nullptr);
            pid_t pid = fork();
            if (pid < 0) return false;
            if (pid == 0) {
                close(fds[0]);
                for (auto& [p, c] : running)
                    close(c.pipe);
                ChildResult r = work(item);
                for (size_t written = 0; written < r.output.size();) {
                    ssize_t w = write(fds[1], r.output.data() + written, r.output.size() - written);
                    if (w <= 0) std::_Exit(1);
                    written += static_cast<size_t>(w);
                }
                close(fds[1]);
                // _Exit skips the exit handlers and static destructors inherited from the parent.
                std::_Exit(r.ok ? 0 : 1);
            }
            // While the parent held this write end open, read in collect would never see end of
            // file.
            close(fds[1]);
            running[pid] = {item, fds[0]};
            continue;
        }
        collect();
    }
    return true;
}

} // namespace tossaro
