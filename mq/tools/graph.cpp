// mq graph: placeholder replaced below.
#include "mq/tools.h"
namespace mq::tools {
int graph_command(const char*, std::FILE*, std::FILE* err) {
    std::fputs("mq: graph is not built yet\n", err);
    return 2;
}
}  // namespace mq::tools
