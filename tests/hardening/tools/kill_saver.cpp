// Saves one profile object through the SQLite store in a loop until killed. Version v sets
// every key to a value made from v (so a reader can tell a complete version from a mixed
// one); after each answered save it writes "v\n" to stdout.
//
//   kill_saver <data folder> <object id> <first version>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "hardening/ProfileVersion.h"
#include "services/SqliteCloud.h"
#include "support/Await.h"
#include "support/TempDir.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: kill_saver <data folder> <object id> <first version>\n");
    return 2;
  }
  eng::Log log;
  log.SetEcho(false);
  services::SqliteCloud store(argv[1], log);
  for (int64_t v = std::atoll(argv[3]);; ++v) {
    eng::CloudObject o = ProfileVersion::Make(v);
    o.id = argv[2];
    auto saved = store.SaveObject(o);
    store.WaitIdle();
    if (!Answer(saved).ok()) {
      std::fprintf(stderr, "kill_saver: save %lld failed\n", static_cast<long long>(v));
      return 1;
    }
    const std::string line = std::to_string(v) + "\n";
    if (write(STDOUT_FILENO, line.data(), line.size()) < 0) return 1;
  }
}
