// sngcut: finds the XMIDI songs embedded in a file and writes each one as a .xmi file.
#include <cstdio>

#include "cli.h"
#include "interrupt.h"

int main(int argc, char** argv) {
  install_interrupt_handlers();
  // A report line is out before its song is written, even if a signal ends the run then.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  RealDisk disk;
  return run_sngcut(argc, argv, disk, stdout, stderr);
}
