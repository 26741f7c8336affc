// https_fixture_server --root DIR [--cert PEM --key PEM] [--slow BYTES/S]
//     [--chunked] [--status N] [--login USER:PASS] [--redirect-to URL]
//     [--proxy USER:PASS]
// Prints the port it listens on (127.0.0.1) and serves until its standard
// input closes.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "server.h"

int main(int argc, char** argv) {
  qv::testing::HttpsFixtureOptions o;
  for (int i = 1; i + 1 < argc || (i < argc && std::string(argv[i]) == "--chunked"); ++i) {
    const std::string a = argv[i];
    if (a == "--chunked") {
      o.Chunked = true;
      continue;
    }
    const std::string v = argv[++i];
    if (a == "--root")
      o.Root = v;
    else if (a == "--cert")
      o.CertFile = v;
    else if (a == "--key")
      o.KeyFile = v;
    else if (a == "--slow")
      o.SlowBytesPerSecond = std::atol(v.c_str());
    else if (a == "--status")
      o.Status = std::atoi(v.c_str());
    else if (a == "--login")
      o.Login = v;
    else if (a == "--redirect-to")
      o.RedirectTo = v;
    else if (a == "--proxy")
      o.ProxyLogin = v;
    else {
      std::fprintf(stderr, "unknown option %s\n", a.c_str());
      return 1;
    }
  }
  qv::testing::HttpsFixtureServer server(o);
  std::string error;
  if (!server.Start(&error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  std::printf("%d\n", server.Port());
  std::fflush(stdout);
  std::string ignored;
  while (std::getline(std::cin, ignored)) {}
  return 0;
}
