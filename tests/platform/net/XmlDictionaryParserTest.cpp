/*
 * Parses short XML strings into JSON values and compares them whole, then checks that bad input
 * comes back as an error in the result. The table fixes the mapping: the root's element name goes
 * under __name, attributes get an underscore prefix, and siblings of one name are gathered into an
 * array. Malformed input is told by error domain and message, excessive nesting by error code.
 */
#include "platform/net/XmlDictionaryParser.h"

#include <gtest/gtest.h>

using nlohmann::json;
using net::XmlDictionaryParser;

TEST(XmlDictionaryParser, TurnsSmallDocumentsIntoDictionaries)
{
    // In the expected values, nlohmann reads a braced list as an object when its entries are all
    // pairs starting with a string, and otherwise as an array. So { "1", "2", "3" } is an array,
    // while { { "title", "T" } } is an object. Object keys compare without regard to order, but
    // array elements must match in document order.
    const struct {
        const char* name;
        const char* xml;
        json expected;
    } cases[] = {
        { "root name and a text-only child", "<a><b>hello</b></a>", { { "__name", "a" }, { "b", "hello" } } },
        { "attributes are prefixed", R"(<a id="7" kind="x"/>)", { { "__name", "a" }, { "_id", "7" }, { "_kind", "x" } } },
        { "text with attributes goes under __text", R"(<a><option value="tech">Technical issue</option></a>)",
            { { "__name", "a" }, { "option", { { "_value", "tech" }, { "__text", "Technical issue" } } } } },
        { "repeated children become an array in document order", "<a><i>1</i><j>x</j><i>2</i><i>3</i></a>",
            { { "__name", "a" }, { "i", { "1", "2", "3" } }, { "j", "x" } } },
        { "a single child is itself, not an array", "<a><issue><title>T</title></issue></a>",
            { { "__name", "a" }, { "issue", { { "title", "T" } } } } },
        { "text is trimmed", "<a><t>\n   spaced out \t\n</t></a>", { { "__name", "a" }, { "t", "spaced out" } } },
        { "blank text and empty elements are dropped", "<a><e/><f>   </f><g></g><h>x</h></a>", { { "__name", "a" }, { "h", "x" } } },
        { "an element left empty by dropped children is dropped", "<a><outer><e/></outer></a>", { { "__name", "a" } } },
        { "comments are dropped", "<a><!-- note --><b>1<!-- inside --></b></a>", { { "__name", "a" }, { "b", "1" } } },
        { "CDATA counts as text", "<a><b><![CDATA[x < y]]></b></a>", { { "__name", "a" }, { "b", "x < y" } } },
        { "entities are decoded", "<a><b>fish &amp; chips</b></a>", { { "__name", "a" }, { "b", "fish & chips" } } },
        { "a root holding only text", "<a> hi </a>", { { "__name", "a" }, { "__text", "hi" } } },
        { "an empty root", "<?xml version=\"1.0\"?><root/>", { { "__name", "root" } } },
        { "text split by children keeps each piece", "<a><p>one<br/>two</p><q k=\"v\">x<i>1</i>y</q></a>",
            { { "__name", "a" }, { "p", "one\ntwo" }, { "q", { { "_k", "v" }, { "i", "1" }, { "__text", "x\ny" } } } } },
        { "repeated records with nested lists",
            "<help><issue><title>A</title><topics><topic><title>q1</title><desc>a1</desc></topic>"
            "<topic><title>q2</title><desc>a2</desc></topic></topics></issue>"
            "<issue><title>B</title><topics><topic><title>q3</title><desc>a3</desc></topic></topics></issue></help>",
            { { "__name", "help" },
                { "issue",
                    { { { "title", "A" }, { "topics", { { "topic", { { { "title", "q1" }, { "desc", "a1" } }, { { "title", "q2" }, { "desc", "a2" } } } } } } },
                        { { "title", "B" }, { "topics", { { "topic", { { "title", "q3" }, { "desc", "a3" } } } } } } } } } },
    };
    // In the split-text case, the empty br vanishes but still separates the pieces, so p becomes
    // the plain string "one\ntwo". The q element has an attribute and a child as well, so it stays
    // an object and its pieces go under __text as "x\ny".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = XmlDictionaryParser::parse(c.xml);
        // Stops before value() is taken from a failed result, and prints the parser's own message.
        ASSERT_TRUE(result.ok()) << result.error().localizedDescription();
        EXPECT_EQ(result.value(), c.expected);
    }
}

TEST(XmlDictionaryParser, RefusesMalformedDocumentsWithAClearError)
{
    // Among these are text without markup, a closing tag that does not match, one that is missing,
    // and a second root element. They share one error domain, and the message has to mention XML.
    const char* cases[] = { "", "not xml at all", "<a><b></a>", "<a>", "<a></a><b></b>" };
    for (const char* xml : cases) {
        SCOPED_TRACE(xml);
        auto result = XmlDictionaryParser::parse(xml);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().domain, net::kXmlDictionaryErrorDomain);
        EXPECT_NE(result.error().localizedDescription().find("XML"), std::string::npos);
    }
}

TEST(XmlDictionaryParser, RefusesNestingDeeperThanTheLimitInsteadOfOverflowingTheStack)
{
    // The document is well formed, with 100000 opening tags matched by as many closing ones, so
    // depth is the one reason to refuse it.
    std::string xml;
    for (int i = 0; i < 100000; ++i)
        xml += "<d>";
    // Text at the innermost level gives the chain content; without it these would be empty
    // elements, which the parser drops.
    xml += "x";
    for (int i = 0; i < 100000; ++i)
        xml += "</d>";
    auto result = XmlDictionaryParser::parse(xml);
    ASSERT_FALSE(result.ok());
    // The code is compared here, not just the failure, so a refusal for some other reason does not
    // pass.
    EXPECT_EQ(result.error().code, XmlDictionaryParser::TooDeep);
}
