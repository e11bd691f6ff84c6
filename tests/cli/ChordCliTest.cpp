#include "tests/cli/RunCli.h"
