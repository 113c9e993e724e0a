/*
 * Runs a program, or a function in a forked child, and collects its output and exit status. Both
 * ways read the pipes to end of file and only then wait for the child, since a child blocked on a
 * full pipe would not end. When no child could be started, the status stays at -1.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>

extern char** environ;

namespace testing_support {
namespace {

// A later entry replaces the value but keeps the first one's place: A=1, B=2 with an extra A=3
// gives A=3, B=2.
std::vector<std::string> mergedEnv(const std::vector<std::string>& extra) {
  std::map<std::string, std::string> vars;
  std::vector<std::string> order;
  auto put = [&](const std::string& kv) {
    std::string name = kv.substr(0, kv.find('='));
    if (!vars.count(name)) order.push_back(name);
    vars[name] = kv;
  };
  for (char** e = environ; *e; ++e) put(*e);
  for (const auto& kv : extra) put(kv);
  std::vector<std::string> out;
  for (const auto& n : order) out.push_back(vars[n]);
  return out;
}

}  // namespace

ranProgram runProgram(const std::vector<std::string>& argv,
                      const std::vector<std::string>& extraEnv) {
  ranProgram r;
  int outPipe[2], errPipe[2];
  // Close-on-exec keeps these pipe ends out of the program; the copies dup2 makes as 1 and 2 lose
  // the flag and stay open.
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) return r;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&fa, errPipe[1], 2);
  std::vector<std::string> env = mergedEnv(extraEnv);
  std::vector<char*> cargv, cenv;
  for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  cargv.push_back(nullptr);
  for (const auto& e : env) cenv.push_back(const_cast<char*>(e.c_str()));
  cenv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, argv[0].c_str(), &fa, nullptr, cargv.data(), cenv.data());
  posix_spawn_file_actions_destroy(&fa);
  // While the parent held a write end, its reads would never reach end of file.
  close(outPipe[1]);
  close(errPipe[1]);
  if (rc == 0) {
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&r.out, &r.err};
    int open = 2;
    // Both pipes are watched together: a program filling one would block while the parent waited
    // on the other.
    while (open > 0 && poll(fds, 2, -1) > 0) {
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buf[4096];
        ssize_t n = read(fds[i].fd, buf, sizeof buf);
        if (n > 0) {
          sinks[i]->append(buf, static_cast<size_t>(n));
        } else {
          // poll ignores negative descriptors; the real ones are closed from the pipe arrays
          // below.
          fds[i].fd = -1;
          --open;
        }
      }
    }
    int st = 0;
    waitpid(pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }
  close(outPipe[0]);
  close(errPipe[0]);
  return r;
}

ranProgram runInChild(const std::function<std::string()>& work) {
  ranProgram r;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return r;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const std::string out = work();
    (void)!write(fds[1], out.data(), out.size());
    // _exit skips the exit handlers and static destructors the child inherited from the test
    // process.
    _exit(0);
  }
  close(fds[1]);
  char buf[256];
  for (ssize_t n; pid > 0 && (n = read(fds[0], buf, sizeof buf)) > 0;) {
    r.out.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  int st = 0;
  if (pid > 0 && waitpid(pid, &st, 0) == pid) {
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }
  return r;
}

}  // namespace testing_support
