// A program built on sngcut's library alone: lists the XMIDI songs of a file as the sngcut
// command's --list does, and with --json describes each one and tells its MIDI file's size.
//
//   list_songs [--json] FILE
#include <sngcut/sngcut.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The file, read forward through the C library: the library asks for nothing more.
class FileReader : public sngcut::Reader {
 public:
  explicit FileReader(std::FILE* file) : file_(file) {}
  int64_t read(uint8_t* data, size_t size, int* error) override {
    const size_t count = std::fread(data, 1, size, file_);
    if (count == 0 && std::ferror(file_)) {
      *error = 0;
      return -1;
    }
    return static_cast<int64_t>(count);
  }

 private:
  std::FILE* file_;
};

}  // namespace

int main(int argc, char** argv) {
  const bool json = argc == 3 && std::strcmp(argv[1], "--json") == 0;
  if (argc != 2 && !json) {
    std::fprintf(stderr, "usage: list_songs [--json] FILE\n");
    return 2;
  }
  std::FILE* file = std::fopen(argv[argc - 1], "rb");
  if (file == nullptr) {
    std::fprintf(stderr, "list_songs: can't open %s\n", argv[argc - 1]);
    return 1;
  }
  FileReader reader(file);
  const auto print = [json](const sngcut::FoundSong& song, const std::vector<uint8_t>& data) {
    std::printf("Found xmi-song at position: %lld, length: %lld Bytes\n",
                static_cast<long long>(song.position), static_cast<long long>(song.length));
    if (json) {
      std::vector<uint8_t> smf;
      const bool playable = sngcut::to_midi(data.data(), data.size(), {}, &smf);
      std::printf("%s %zu\n", sngcut::describe_song(song, data.data(), data.size()).c_str(),
                  playable ? smf.size() : size_t{0});
    }
    return true;
  };
  const sngcut::FindResult result = sngcut::find_songs(reader, {}, print);
  std::fclose(file);
  if (result.error == sngcut::FindError::kReadFailed) {
    std::fprintf(stderr, "list_songs: error reading %s\n", argv[argc - 1]);
    return 1;
  }
  return 0;
}
