/*
 * Moves a root test's work to the "nobody" account: one function hands over a scratch folder, the
 * other forks and changes identity in the child only. A process that is not root goes on as the
 * user it already is.
 */
#include "tests/support/user.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/paths.h"

namespace {

bool Nobody(uid_t* uid, gid_t* gid) {
  const passwd* user = getpwnam("nobody");
  if (!user) return false;
  *uid = user->pw_uid;
  *gid = user->pw_gid;
  return true;
}

}  // namespace

std::string UserScratchDir() {
  const std::string folder = MakeScratchFolder("velloria-user");
  uid_t uid;
  gid_t gid;
  if (geteuid() == 0 && (!Nobody(&uid, &gid) || chown(folder.c_str(), uid, gid) != 0)) return "";
  chmod(folder.c_str(), 0755);
  return folder;
}

int RunAsUser(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    uid_t uid;
    gid_t gid;
    // The groups go first: once the user id is dropped, the process may no longer change them.
    if (geteuid() == 0 && (!Nobody(&uid, &gid) || setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 ||
                           setresuid(uid, uid, uid) != 0))
      _exit(255);
    // 255 also marks a failed switch, so a body returning 255 is reported as -1.
    _exit(body());
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
}
