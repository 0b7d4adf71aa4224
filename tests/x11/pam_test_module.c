/* A PAM module for the password tests: what real modules do at their worst, on cue.
 * auth crash      crashes with SIGSEGV, as a module with a fault would
 * auth wait=FILE  holds the check until FILE exists, as PAM's delay after a failure
 *                 does (30 s at the most, so that nothing hangs for good), then leaves
 *                 the verdict to the modules after it
 * Any other use of it passes the verdict on. */
#include <security/pam_modules.h>
#include <signal.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static void WaitFor(const char* file) {
  const struct timespec moment = {0, 20 * 1000 * 1000};
  for (int waited = 0; waited < 30 * 50 && access(file, F_OK) != 0; ++waited) {
    nanosleep(&moment, NULL);
  }
}

PAM_EXTERN int pam_sm_authenticate(pam_handle_t* handle, int flags, int argc, const char** argv) {
  (void)handle;
  (void)flags;
  for (int i = 0; i < argc; ++i) {
    if (strcmp(argv[i], "crash") == 0) raise(SIGSEGV);
    if (strncmp(argv[i], "wait=", 5) == 0) WaitFor(argv[i] + 5);
  }
  return PAM_IGNORE;
}

PAM_EXTERN int pam_sm_setcred(pam_handle_t* handle, int flags, int argc, const char** argv) {
  (void)handle;
  (void)flags;
  (void)argc;
  (void)argv;
  return PAM_IGNORE;
}
