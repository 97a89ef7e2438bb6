/*
 * Carries out the console interface by handing each call to the platform layer, turning strings
 * into the C strings it takes and passing its error numbers back unchanged. Only opened files hold
 * state here: open_file wraps the platform's handle in an InputFile that closes it when destroyed.
 * Connecting and waiting are turned down with ENOSYS.
 */
#include "platform/local_console.h"

#include <cerrno>
#include <new>
#include <utility>

#include "platform/platform.h"

namespace lookangle {

namespace {

// A file of the platform layer, closed with the object.
class SystemFile final : public InputFile {
 public:
  explicit SystemFile(platform::OpenFile file) : file_(file) {}
  // A copy would close the same handle a second time.
  SystemFile(const SystemFile&) = delete;
  SystemFile& operator=(const SystemFile&) = delete;
  SystemFile(SystemFile&&) = delete;
  SystemFile& operator=(SystemFile&&) = delete;
  ~SystemFile() override { platform::close_file(file_); }

  std::ptrdiff_t read(char* buffer, std::size_t capacity) override {
    // The file is passed by reference because reading may change it: the mark that a Ctrl-Z ended
    // the data must last until the next piece.
    return platform::read_file_piece(file_, buffer, capacity);
  }

 private:
  platform::OpenFile file_;
};

}  // namespace

// Done on construction, so the streams are in byte mode before anything passes through this
// object.
LocalConsole::LocalConsole() noexcept { platform::prepare_standard_streams(); }

TextConventions LocalConsole::conventions() const { return platform::text_conventions(); }

std::ptrdiff_t LocalConsole::read_input(char* buffer, std::size_t capacity) {
  return platform::read_standard_input(buffer, capacity);
}

void LocalConsole::write_error(std::string_view text) {
  // The result is dropped: the caller gets no word of a failed write to standard error.
  static_cast<void>(platform::write_all(platform::Stream::error, text));
}

int LocalConsole::write_output(std::string_view text) {
  return platform::write_all(platform::Stream::output, text);
}

int LocalConsole::close_output() { return platform::close_standard_output(); }

int LocalConsole::write_file(const std::string& path, std::string_view text) {
  return platform::replace_file(path.c_str(), text);
}

ZoneOffset LocalConsole::local_zone(double unix_seconds) {
  return platform::local_zone(unix_seconds);
}

int LocalConsole::read_file(const std::string& path, std::string& text) {
  return platform::read_file(path.c_str(), text);
}

int LocalConsole::open_file(const std::string& path, std::unique_ptr<InputFile>& file) {
  platform::OpenFile opened;
  const int error = platform::open_file(path.c_str(), opened);
  if (error != 0) {
    return error;
  }
  try {
    // On success the new object owns the handle, and opened is only a leftover copy that must not
    // be closed.
    file = std::make_unique<SystemFile>(opened);
  } catch (const std::bad_alloc&) {
    // No object took the handle over, so it is closed here or it would leak. The caller's file
    // pointer is unchanged.
    platform::close_file(opened);
    return ENOMEM;
  }
  return 0;
}

bool LocalConsole::same_file(const std::string& a, const std::string& b) {
  return platform::same_file(a.c_str(), b.c_str());
}

double LocalConsole::now() { return platform::now(); }

const char* LocalConsole::environment(const char* name) { return platform::environment(name); }

void LocalConsole::watch_interrupts() { platform::watch_interrupts(); }

bool LocalConsole::interrupted() { return platform::interrupted(); }

int LocalConsole::make_folders(const std::string& path) {
  return platform::make_folders(path.c_str());
}

int LocalConsole::remove_stale_files(const std::string& folder, double age_s) {
  return platform::remove_stale_temporaries(folder.c_str(), age_s);
}

bool LocalConsole::error_is_terminal() { return platform::error_is_terminal(); }
unsigned LocalConsole::cores() { return platform::cores(); }

std::string LocalConsole::program_folder() { return platform::program_folder(); }

int LocalConsole::connect_tcp(const std::string& /*host*/, const std::string& /*port*/,
                              int /*timeout_ms*/, std::unique_ptr<Link>& /*link*/) {
  // The link is left untouched.
  return ENOSYS;
}

int LocalConsole::wait_until(double /*unix_seconds*/) { return ENOSYS; }

}  // namespace lookangle
