// The layer takes the user's language from the system before the toolkit starts, and the suite
// runs once in a Japanese and once in an English environment. Were the choice lost, the English
// run would quietly check the Japanese texts a second time. Under Windows the system's own chooser
// and message box, whose words follow the system's display language, check the same thing (see
// ChooserTest and MessageBoxTest); under Qt their words follow the program's choice, so the
// environment itself is the witness.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/testing/Driver.h"
#include "res/Language.h"

namespace morvantel::platform {
namespace {

#ifndef _WIN32
TEST(UserLanguage, IsTheOneTheEnvironmentNames) {
    testing::EnsureToolkit();
    EXPECT_EQ(texts::CurrentLanguage(),
              texts::LanguageFromEnvironment([](const char* name) { return std::getenv(name); }));
}
#endif

}  // namespace
}  // namespace morvantel::platform
