/* A child for the launcher's process tests: writes what it was given to its standard
 * output, each item ending in a NUL byte ("arg:" and each argument after the program,
 * "env:" and each environment entry, "cwd:" and its folder), and acts on a few variables:
 * ARGV_ECHO_TOUCH (a file it makes first), ARGV_ECHO_CHILD (a child of its own that sleeps,
 * "grandchild:" and its id), ARGV_ECHO_SLEEP (sleeps until killed), ARGV_ECHO_EXIT (its
 * exit code). */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

extern char** environ;

static void item(const char* kind, const char* text) {
  fputs(kind, stdout);
  fputs(text, stdout);
  fputc('\0', stdout);
}

int main(int argc, char** argv) {
  const char* touch = getenv("ARGV_ECHO_TOUCH");
  if (touch) close(open(touch, O_WRONLY | O_CREAT, 0600));
  for (int i = 1; i < argc; ++i) item("arg:", argv[i]);
  for (char** e = environ; *e; ++e) item("env:", *e);
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd)) item("cwd:", cwd);
  if (getenv("ARGV_ECHO_CHILD")) {
    fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
      for (;;) pause();
    }
    char id[32];
    snprintf(id, sizeof id, "%d", (int)child);
    item("grandchild:", id);
  }
  fflush(stdout);
  if (getenv("ARGV_ECHO_SLEEP"))
    for (;;) pause();
  const char* code = getenv("ARGV_ECHO_EXIT");
  return code ? atoi(code) : 0;
}
