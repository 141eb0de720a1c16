// A disk device (a CD drive, a loop device) holding an archive or a compressed stream is read as
// a file holding it would be, as it can be read twice; its songs are the stream's, decompressed.
#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

#include "fake_disk.h"
#include "test_helpers.h"
#include "tool_run.h"
#include "xmi_fixture.h"

namespace sngcut {

namespace {

using fixture::Bytes;

// `data` as one gzip stream.
Bytes gzipped(const Bytes& data) {
  z_stream stream{};
  EXPECT_EQ(
      deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY),
      Z_OK);
  Bytes out(deflateBound(&stream, static_cast<uLong>(data.size())));
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

TEST(DeviceArchive, AStreamOnADiskDeviceIsReadDecompressed) {
  // Zero bytes around the song, that deflate codes it and no stored block holds it as it is.
  Bytes data(3000, 0);
  const Bytes song = fixture::song_of_length(256);
  data.insert(data.end(), song.begin(), song.end());
  data.resize(data.size() + 10, 0);
  FakeDisk disk;
  disk.add_file("/dev/sr0", gzipped(data));
  disk.devices = {"/dev/sr0"};
  const ToolRun run = run_tool(disk, {"-o", "out", "/dev/sr0"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(disk.contents("out/sr0000.xmi"), fixture::standalone_xmi(fixture::song_of_length(256)));
}

}  // namespace

}  // namespace sngcut
