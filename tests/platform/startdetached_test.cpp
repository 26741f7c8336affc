// Starting a program without waiting for it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/files.h"
#include "platform/process.h"
#include "tempfolder.h"
#include "watchdog.h"

namespace qv {
namespace {

TEST(StartDetached, StartsTheProgramWithItsArgumentsAsTheyStand) {
  testing::TempFolder tmp;
  const std::string out = tmp / "out file";
  // The argument with a blank and a quote reaches the program whole.
  ASSERT_TRUE(StartDetached("sh", {"-c", "printf '%s' \"$1\" > \"$2\"", "sh", "a \"b\" c", out}));
  test::Watchdog watchdog("detached program");
  std::string text;
  while (!ReadFileBytes(out, text) || text.empty())
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(text, "a \"b\" c");
}

TEST(StartDetached, AProgramThatCannotStartIsReported) {
  std::string error;
  EXPECT_FALSE(StartDetached("/nonexistent/viewer", {}, &error));
  EXPECT_NE(error.find("/nonexistent/viewer"), std::string::npos);
}

}  // namespace
}  // namespace qv
