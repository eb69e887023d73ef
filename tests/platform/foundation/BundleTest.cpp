/*
 * Checks how fnd::Bundle finds resource files and reads values from Info.plist. The first test
 * reads the repository's own resources; the others work on a small folder that makeResources
 * writes under the test data directory, with Info.plist text chosen by the test. The last test
 * redirects the process-wide main bundle and then puts it back, because that setting outlives the
 * test.
 */
#include "platform/foundation/Bundle.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Calls share one folder and overwrite its files, so a Bundle from an earlier call would see the
// new Info.plist. Each stream is a temporary, closed at the end of its statement, so the files are
// complete before a Bundle reads them.
std::filesystem::path makeResources(const std::string& infoPlist)
{
    auto dir = qmtest::dataDirectory() / "bundle-resources";
    std::filesystem::create_directories(dir / "html");
    std::ofstream(dir / "Info.plist") << infoPlist;
    std::ofstream(dir / "environment.plist") << "<plist><dict/></plist>";
    std::ofstream(dir / "html" / "help.html") << "<p>help</p>";
    std::ofstream(dir / "README") << "no extension";
    return dir;
}

}

TEST(BundleTest, MainBundleFindsTheRepositoryResourcesAndReadsTheVersionValues)
{
    auto& bundle = fnd::Bundle::mainBundle();
    ASSERT_TRUE(bundle.pathForResource("Info", "plist"));
    EXPECT_EQ(bundle.shortVersionString(), "1.0.0");
    EXPECT_EQ(bundle.bundleVersion(), "100");
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleIdentifier"), "com.quillmere.app");
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleDisplayName"), "Quillmere");
}

TEST(BundleTest, PathForResourceFindsExistingFilesOnlyAndStaysInsideTheFolder)
{
    fnd::Bundle bundle(makeResources("<plist><dict/></plist>"));
    EXPECT_EQ(bundle.pathForResource("environment", "plist"), bundle.resourcePath() / "environment.plist");
    EXPECT_EQ(bundle.pathForResource("html/help", "html"), bundle.resourcePath() / "html" / "help.html");
    EXPECT_EQ(bundle.pathForResource("README", ""), bundle.resourcePath() / "README");
    EXPECT_FALSE(bundle.pathForResource("missing", "plist"));
    EXPECT_FALSE(bundle.pathForResource("environment", "json"));
    EXPECT_FALSE(bundle.pathForResource("", "plist"));
    // Resolved, this path leads back to the existing environment.plist, so it is the ".." that is
    // refused, not a missing file.
    EXPECT_FALSE(bundle.pathForResource("../bundle-resources/environment", "plist"));
    EXPECT_FALSE(bundle.pathForResource("/etc/passwd", ""));
}

TEST(BundleTest, AnUnreadableInfoPlistGivesAnEmptyDictionary)
{
    fnd::Bundle bundle(makeResources("this is not a property list"));
    EXPECT_TRUE(bundle.infoDictionary().is_object());
    EXPECT_TRUE(bundle.infoDictionary().empty());
    EXPECT_FALSE(bundle.shortVersionString());
}

TEST(BundleTest, TheMainBundleCanBePointedAtAnotherFolder)
{
    auto dir = makeResources(R"(<plist><dict><key>CFBundleShortVersionString</key><string>3.1</string>
        <key>CFBundleVersion</key><integer>42</integer></dict></plist>)");
    // Copied before the redirect, since mainBundle() answers with the new folder afterwards.
    const auto repository = fnd::Bundle::mainBundle().resourcePath();
    fnd::Bundle::setMainBundleResourcePath(dir);
    EXPECT_EQ(fnd::Bundle::mainBundle().resourcePath(), dir);
    EXPECT_EQ(fnd::Bundle::mainBundle().shortVersionString(), "3.1");
    EXPECT_FALSE(fnd::Bundle::mainBundle().bundleVersion()); // not a string
    fnd::Bundle::setMainBundleResourcePath(repository); // the later tests of the process read the real one
}
