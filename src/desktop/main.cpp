// soulblast: the game in a window (or headless with --headless).
#include <cstdio>
#include <string>
#include <vector>

#include "desktop/CommandLine.h"
#include "desktop/Program.h"

// Parses the arguments after the program's name and runs the program with them. A parse error
// prints the usage to stderr and returns 2; version, tested before help, and help print to stdout
// and return 0.
int main(int argc, char** argv) {
  desk::CommandLine cli;
  std::vector<std::string> args(argv + 1, argv + argc);
  auto options = cli.Parse(args);
  if (!options) {
    std::fprintf(stderr, "soulblast: %s\n\n%s", cli.Error().c_str(),
                 cli.Usage("soulblast").c_str());
    return 2;
  }
  if (options->version) {
    std::printf("soulblast %s\n", SB_VERSION);
    return 0;
  }
  if (options->help) {
    std::printf("%s", cli.Usage("soulblast").c_str());
    return 0;
  }
  return desk::Program(*options).Run();
}
