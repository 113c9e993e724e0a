// A small program the terminal tests run on a real terminal.
//   lines N      prints "line 1" to "line N", exits 0
//   exit N       prints "bye", exits with N
//   tree N       starts N children that sleep, prints "pids <own> <children...>" and "ready",
//                then sleeps until it is stopped
//   leave        starts one child that ignores hang-ups and keeps the terminal open for a long
//                time, prints "left <pid>" and exits 0 at once
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

[[noreturn]] void sleepForever() {
  for (int i = 0; i < 600; ++i) sleep(1);
  _exit(0);
}

int lines(int n) {
  for (int i = 1; i <= n; ++i) printf("line %d\n", i);
  return 0;
}

int tree(int n) {
  printf("pids %d", static_cast<int>(getpid()));
  for (int i = 0; i < n; ++i) {
    pid_t pid = fork();
    if (pid == 0) sleepForever();
    printf(" %d", static_cast<int>(pid));
  }
  printf("\nready\n");
  fflush(stdout);
  sleepForever();
}

int leave() {
  // Ignored before the fork: the hang-up comes as soon as this process exits.
  signal(SIGHUP, SIG_IGN);
  pid_t pid = fork();
  if (pid == 0) sleepForever();
  printf("left %d\n", static_cast<int>(pid));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && strcmp(argv[1], "lines") == 0) return lines(atoi(argv[2]));
  if (argc >= 3 && strcmp(argv[1], "exit") == 0) {
    printf("bye\n");
    return atoi(argv[2]);
  }
  if (argc >= 3 && strcmp(argv[1], "tree") == 0) return tree(atoi(argv[2]));
  if (argc >= 2 && strcmp(argv[1], "leave") == 0) return leave();
  fprintf(stderr, "usage: term_helper lines N | exit N | tree N | leave\n");
  return 2;
}
