/*
 * Passes the command line and Wine prefix to RunLinkfuse and returns its exit code.
 */
#include "tools/linkfuse/linkfuse.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  int code = qv::RunLinkfuse(args, qv::WinePrefixFromEnvironment(), std::cout);
  std::cout.flush();
  return code;
}
