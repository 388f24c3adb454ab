/*
 * Runs rustfmt as a child process over one piece of source text and hands back either its output
 * or a description of the failure. Three temporary files serve as the child's standard input,
 * output and error: the parent fills and rewinds the first before the fork, waits for the child,
 * then reads the second on success or the third on failure. The exit status alone decides which.
 * The PATH lookup is a separate check that the run itself does not depend on.
 */
#include "format.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace tarnvec::tool {
namespace {

// A temporary file that is removed when it goes out of scope.
class TempFile {
 public:
  TempFile() {
    const char* dir = std::getenv("TMPDIR");
    path_ = std::string(dir && *dir ? dir : "/tmp") + "/tarnvec-expand-XXXXXX";
    // mkstemp replaces the X's inside path_ itself, so the destructor unlinks the name that was
    // really created.
    fd_ = mkstemp(path_.data());
  }
  ~TempFile() {
    if (fd_ >= 0) {
      close(fd_);
      unlink(path_.c_str());
    }
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  bool write_all(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = write(fd_, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      // A short write only advances `done`; a result of 0 counts as failure, so the loop cannot
      // spin without progress.
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    // The child shares this descriptor's offset, so without the rewind it would start reading at
    // the end of the text.
    return lseek(fd_, 0, SEEK_SET) == 0;
  }

  std::string read_all() {
    std::string text;
    // The child writes through a duplicate of this descriptor, which leaves the shared offset
    // behind its output.
    if (lseek(fd_, 0, SEEK_SET) != 0) return text;
    char buffer[65536];
    while (true) {
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
  }

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace

bool rustfmt_available() {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string_view rest = path;
  while (true) {
    const std::size_t colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    // An empty element means the current directory: `/usr/bin::/bin` tries `/usr/bin/rustfmt`,
    // `./rustfmt` and `/bin/rustfmt`.
    if (dir.empty()) dir = ".";
    if (access((dir + "/rustfmt").c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

bool run_rustfmt(const std::string& source, Edition edition,
                 std::string& formatted, std::string& problem) {
  const char* edition_name = edition == Edition::Rust2015   ? "2015"
                             : edition == Edition::Rust2018 ? "2018"
                             : edition == Edition::Rust2021 ? "2021"
                                                            : "2024";
  // Files rather than pipes: no deadlock however large the text is.
  TempFile input, output, messages;
  if (!input.ok() || !output.ok() || !messages.ok() ||
      !input.write_all(source)) {
    problem =
        std::string("cannot create a temporary file: ") + std::strerror(errno);
    return false;
  }
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    problem = std::string("cannot start rustfmt: ") + std::strerror(errno);
    return false;
  }
  if (child == 0) {
    dup2(input.fd(), 0);
    dup2(output.fd(), 1);
    dup2(messages.fd(), 2);
    char* const argv[] = {const_cast<char*>("rustfmt"),
                          const_cast<char*>("--edition"),
                          const_cast<char*>(edition_name), nullptr};
    execvp("rustfmt", argv);
    // Reached only when execvp fails. Descriptor 2 is already the messages file, so this text ends
    // up in the parent's `problem`.
    std::fprintf(stderr, "cannot run rustfmt: %s\n", std::strerror(errno));
    // _exit runs no exit handlers or destructors, so the child never unlinks the parent's files;
    // the nonzero status sends the parent down the failure path.
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      problem = std::string("waiting for rustfmt: ") + std::strerror(errno);
      return false;
    }
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    problem = WIFEXITED(status) ? "rustfmt exited with status " +
                                      std::to_string(WEXITSTATUS(status))
                                : std::string("rustfmt was killed by a signal");
    const std::string said = messages.read_all();
    if (!said.empty()) problem += "\n" + said;
    while (!problem.empty() && problem.back() == '\n') problem.pop_back();
    return false;
  }
  // Assigned only on success, so a failed run leaves the caller's string as it was.
  formatted = output.read_all();
  return true;
}

}  // namespace tarnvec::tool
