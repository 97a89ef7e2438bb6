// Runs a fuzz target over files and folders of inputs, without libFuzzer, so
// that the corpus is part of the ordinary test suite. A path that does not
// exist, or a run that finds no input at all, is a failure.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

bool replay(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    static_cast<void>(std::fprintf(stderr, "replay: cannot open %s\n", file.string().c_str()));
    return false;
  }
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int files = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path path(argv[i]);
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
        if (entry.is_regular_file()) {
          if (!replay(entry.path())) {
            return 1;
          }
          ++files;
        }
      }
    } else if (std::filesystem::is_regular_file(path, error)) {
      if (!replay(path)) {
        return 1;
      }
      ++files;
    } else {
      static_cast<void>(std::fprintf(stderr, "replay: no such file or folder: %s\n", argv[i]));
      return 1;
    }
  }
  static_cast<void>(std::printf("%d inputs replayed\n", files));
  if (files == 0) {
    static_cast<void>(std::fprintf(stderr, "replay: no inputs found\n"));
    return 1;
  }
  return 0;
}
