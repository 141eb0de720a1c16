// sngcut: finds the XMIDI songs embedded in a file and writes each one as a .xmi file.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "platform/interrupt.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  sngcut::install_interrupt_handlers();
  sngcut::platform::set_up_standard_streams();
  const std::vector<std::string> arguments = sngcut::platform::utf8_arguments(argc, argv);
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  pointers.push_back(nullptr);
  const std::unique_ptr<sngcut::Disk> disk = sngcut::make_real_disk();
  const int status = sngcut::run_sngcut(static_cast<int>(arguments.size()), pointers.data(), *disk,
                                        stdout, stderr);
  if (status == sngcut::kReaderWentAwayStatus) sngcut::end_by_broken_pipe();
  return status;
}
