/*
 * Checks how fonts are looked up by name and how their metrics behave, against the fonts installed
 * on the machine running the tests. Lookups by name return an optional, so the tests assert that
 * it holds a font before reading its face or metrics. Two tests also route the process's log
 * through a capturing object, to tell a silent substitution from a reported failure.
 */
#include "platform/graphics/Font.h"

#include "platform/foundation/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Collects the log lines written while it lives.
class LogCapture {
public:
    LogCapture()
    {
        // The sink keeps a pointer to this object, and each line is copied into a string because a
        // view does not own its characters.
        fnd::setLogSink([this](std::string_view line) { m_lines.emplace_back(line); });
    }
    // Replacing the sink here keeps later log calls from writing into a destroyed vector.
    ~LogCapture() { fnd::setLogSink({}); }
    const std::vector<std::string>& lines() const { return m_lines; }

private:
    std::vector<std::string> m_lines;
};

} // namespace

TEST(FontTest, EveryBrandFaceOfTheCatalogueResolvesToAnInstalledStandIn)
{
    // Two of the names differ only in the case of one letter, Semicondensed and SemiCondensed, and
    // both spellings have to resolve.
    const char* faces[] = { "AvenirLTPro-Black", "AvenirLTPro-Heavy", "AvenirLTPro-Book", "Avenir-Heavy", "UniversLT-LightUltraCondensed",
        "UniversLT-UltraCondensed", "FlamaSemicondensed-Basic", "FlamaSemiCondensed-Basic", "FlamaSemicondensed-Medium",
        "FlamaSemicondensed-Bold", "FranklinGothicLTPro-Bk", "Manus" };
    LogCapture log;
    for (const char* name : faces) {
        SCOPED_TRACE(name);
        auto font = gfx::Font::fontWithName(name, 28);
        ASSERT_TRUE(font.has_value());
        // A substitute still answers with the name asked for, not that of the face standing in.
        EXPECT_EQ(font->fontName(), name);
        EXPECT_EQ(font->pointSize(), 28);
        EXPECT_TRUE(font->isSubstitute());
        EXPECT_GT(font->ascender(), 0);
        EXPECT_LT(font->descender(), 0);
        // The descender is negative, so subtracting it adds its depth; 1e-9 absorbs floating-point
        // rounding.
        EXPECT_GE(font->lineHeight(), font->ascender() - font->descender() - 1e-9);
        EXPECT_GT(font->capHeight(), font->xHeight());
        EXPECT_LT(font->capHeight(), font->ascender());
    }
    EXPECT_TRUE(log.lines().empty()) << "the stand-ins are installed, so nothing is reported";
}

TEST(FontTest, BoldStandInsAreBolderAndCondensedOnesNarrower)
{
    auto black = gfx::Font::fontWithName("AvenirLTPro-Black", 20);
    auto book = gfx::Font::fontWithName("AvenirLTPro-Book", 20);
    auto condensed = gfx::Font::fontWithName("UniversLT-LightUltraCondensed", 20);
    ASSERT_TRUE(black && book && condensed);
    EXPECT_GT(black->face().weight, book->face().weight);
    EXPECT_EQ(condensed->face().stretch, gfx::FontStretch::UltraCondensed);
}

TEST(FontTest, AnInstalledFaceIsFoundByItsPostScriptName)
{
    auto font = gfx::Font::fontWithName("DejaVuSans-Bold", 12);
    ASSERT_TRUE(font.has_value());
    EXPECT_FALSE(font->isSubstitute());
    EXPECT_EQ(font->familyName(), "DejaVu Sans");
    EXPECT_EQ(font->face().weight, 700);
}

TEST(FontTest, AnUnknownFaceGivesNoFontAndIsLoggedOnce)
{
    LogCapture log;
    EXPECT_FALSE(gfx::Font::fontWithName("NoSuchFace-Regular", 12).has_value());
    EXPECT_FALSE(gfx::Font::fontWithName("NoSuchFace-Regular", 18).has_value());
    // Two failed lookups at different sizes leave one line, so the size does not make a repeated
    // name count as new.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("NoSuchFace-Regular"), std::string::npos);
}

TEST(FontTest, MetricsScaleWithThePointSize)
{
    gfx::Font small = gfx::Font::systemFontOfSize(10);
    gfx::Font large = small.fontWithSize(30);
    EXPECT_EQ(large.pointSize(), 30);
    EXPECT_EQ(large.face(), small.face());
    EXPECT_NEAR(large.lineHeight(), 3 * small.lineHeight(), 0.01);
    EXPECT_NEAR(large.capHeight(), 3 * small.capHeight(), 0.05);
    // DejaVu Sans: ascent 0.928 and descent 0.236 of the size.
    EXPECT_NEAR(large.ascender(), 30 * 0.928, 0.1);
    // Below the baseline is negative: at size 30 this expects about -7.08, against an ascender of
    // about 27.84.
    EXPECT_NEAR(large.descender(), -30 * 0.236, 0.1);
}

TEST(FontTest, SystemFontsDifferByWeightAndSlantOnly)
{
    EXPECT_EQ(gfx::Font::boldSystemFontOfSize(12).face().weight, 700);
    EXPECT_TRUE(gfx::Font::italicSystemFontOfSize(12).face().italic);
    EXPECT_EQ(gfx::Font::systemFontOfSize(12).familyName(), gfx::Font::kFallbackFamily);
    EXPECT_NE(gfx::Font::systemFontOfSize(12), gfx::Font::boldSystemFontOfSize(12));
}
