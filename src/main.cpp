// sngcut: finds the XMIDI songs embedded in a file and writes each one as a .xmi file.
#include <cstdio>

#include "cli.h"

int main(int argc, char** argv) {
  RealDisk disk;
  return run_sngcut(argc, argv, disk, stdout, stderr);
}
