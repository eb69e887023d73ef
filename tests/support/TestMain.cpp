#include "TestEnvironment.h"

#include "platform/foundation/DataDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace qmtest {

namespace {
std::filesystem::path g_dataDirectory;

class DataDirectoryEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillmere-test-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        g_dataDirectory = pattern;
        fnd::setApplicationDataDirectory(g_dataDirectory);
    }
    void TearDown() override
    {
        std::error_code ignored; // a left-over temporary folder is no reason to fail a test
        std::filesystem::remove_all(g_dataDirectory, ignored);
    }
};
}

std::filesystem::path dataDirectory() { return g_dataDirectory; }

} // namespace qmtest

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new qmtest::DataDirectoryEnvironment);
    return RUN_ALL_TESTS();
}
