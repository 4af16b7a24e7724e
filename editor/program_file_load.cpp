#include "editor/program_file.h"
