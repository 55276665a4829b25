#include "session/FailureNotices.h"
#include "support/RecordingPrompts.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>
#include <wx/init.h>

#include <filesystem>

// Headless test programs: wxBase initialised, a private home, and the scripted prompts installed so
// that no message box blocks a test; the failures of the cipher and the parsers reach them as in the
// programs.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    TestHome::Enter();
    wxInitializer initializer(argc, argv);
    if (!initializer.IsOk())
        return 1;
    RecordingPrompts prompts;
    SetPrompts(&prompts);
    FailureNotices::Install();
    int result = RUN_ALL_TESTS();
    SetPrompts(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(TestHome::Root().ToStdString(), ignored);
    return result;
}
