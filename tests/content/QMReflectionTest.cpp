/*
 * Checks how values reach model objects by property name, first directly through the class
 * descriptions and then through the JSON parsers that build on them. Each model class answers a
 * single shared description, and a derived one links to its base, so lookups climb from class to
 * root. Storing by name converts a JSON value to the property's type or refuses it and leaves the
 * field alone. The dictionary parser takes a JSON object, maps its keys to property names and uses
 * a register to decide which class to build for a nested element. The models start from
 * recognisable defaults, so that a refused value shows as an unchanged field.
 */
#include "content/CRVNAPIParser.h"
#include "content/CRVNDictionaryParser.h"
#include "content/QMReflection.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using nlohmann::json;

namespace {

// A small family of described classes, shaped like the parsers' models.
class Leaf : public QMReflectable {
public:
    static const QMReflectedClass& reflection()
    {
        // The description is built on the first call and then stays at one address. Classes are
        // compared by that address, so returning a copy or building a second description would
        // break the identity checks.
        static const QMReflectedClass description = QMReflectedClass::describe<Leaf>("Leaf", nullptr)
            .property("__text", &Leaf::setText)
            .property("_type", &Leaf::setType);
        return description;
    }
    const QMReflectedClass& reflectedClass() const override { return reflection(); }

    // Optional members keep an absent element apart from an empty one: without a "_type" key the
    // field holds no value, rather than "".
    std::optional<std::string> text, type;
    void setText(std::optional<std::string> value) { text = std::move(value); }
    void setType(std::optional<std::string> value) { type = std::move(value); }
};

class Base : public QMReflectable {
public:
    static const QMReflectedClass& reflection()
    {
        static const QMReflectedClass description = QMReflectedClass::describe<Base>("Base", nullptr)
            .property("_id", &Base::set_id)
            .property("count", &Base::setCount);
        return description;
    }
    const QMReflectedClass& reflectedClass() const override { return reflection(); }

    // These defaults are values that no row of the storing table delivers. A field still at
    // "unset" or -1 was therefore not written, while a stored 0 would be visible.
    std::string id = "unset";
    int32_t count = -1;
    void set_id(std::string value) { id = std::move(value); }
    void setCount(int32_t value) { count = value; }
};

class Derived : public Base {
public:
    static const QMReflectedClass& reflection()
    {
        // Evaluating Base::reflection() as an argument builds the base description before this
        // one, so the superclass link is valid from the start. The kind of each property follows
        // from its setter's parameter type, as only the name and the setter are given here.
        static const QMReflectedClass description = QMReflectedClass::describe<Derived>("Derived", &Base::reflection())
            .property("flag", &Derived::setFlag)
            .property("ratio", &Derived::setRatio)
            .property("when", &Derived::setWhen)
            .property("leaf", &Derived::setLeaf)
            .property("leaves", &Derived::setLeaves)
            .property("item_description", &Derived::setItemDescription);
        return description;
    }
    const QMReflectedClass& reflectedClass() const override { return reflection(); }

    bool flag = false;
    // Starts at -1 rather than 0 because storing false is expected to give 0, which must differ
    // from an untouched field.
    double ratio = -1;
    std::optional<fnd::Date> when;
    std::shared_ptr<Leaf> leaf;
    std::vector<std::shared_ptr<Leaf>> leaves;
    std::optional<std::string> itemDescription;
    void setFlag(bool value) { flag = value; }
    void setRatio(double value) { ratio = value; }
    void setWhen(std::optional<fnd::Date> value) { when = value; }
    void setLeaf(std::shared_ptr<Leaf> value) { leaf = std::move(value); }
    void setLeaves(std::vector<std::shared_ptr<Leaf>> value) { leaves = std::move(value); }
    void setItemDescription(std::optional<std::string> value) { itemDescription = std::move(value); }
};

} // namespace

TEST(QMReflectionTest, ClassesListTheirPropertiesWithTheirAncestors)
{
    const auto& derived = Derived::reflection();
    EXPECT_EQ(derived.name(), "Derived");
    // Compares addresses, not names: the link must lead to the very object that Base::reflection()
    // returns.
    EXPECT_EQ(derived.superclass(), &Base::reflection());
    EXPECT_TRUE(derived.isSubclassOf(Base::reflection()));
    EXPECT_FALSE(Base::reflection().isSubclassOf(derived));
    // This list puts the ancestors first: "_id" and "count" of Base come before Derived's own six.
    // Within one class the order is that of the property() calls, so reordering those changes the
    // expected vectors.
    EXPECT_EQ(derived.propertyNames(), (std::vector<std::string> { "_id", "count", "flag", "ratio", "when", "leaf", "leaves", "item_description" }));
    // The parser's walk goes from the class up to its root.
    EXPECT_EQ(CRVNAPIParser::getAllPropertiesFromClass(&derived),
        (std::vector<std::string> { "flag", "ratio", "when", "leaf", "leaves", "item_description", "_id", "count" }));
    // A null class is accepted and ends the walk at once, giving an empty list.
    EXPECT_TRUE(CRVNAPIParser::getAllPropertiesFromClass(nullptr).empty());

    EXPECT_EQ(derived.propertyNamed("count")->kind(), QMPropertyKind::Integer);
    EXPECT_EQ(derived.propertyNamed("leaves")->kind(), QMPropertyKind::ObjectArray);
    EXPECT_EQ(derived.propertyNamed("when")->kind(), QMPropertyKind::Date);
    EXPECT_EQ(derived.propertyNamed("missing"), nullptr);
    // Lookup climbs to ancestors but does not descend: "count" is found through Derived, whereas
    // "flag" is unknown to Base.
    EXPECT_EQ(Base::reflection().propertyNamed("flag"), nullptr);

    // The object is created from the description alone. The cast proves its real type, and the
    // address check below proves that it reports the same description it was made from.
    auto made = derived.newObject();
    ASSERT_NE(std::dynamic_pointer_cast<Derived>(made), nullptr);
    EXPECT_EQ(&made->reflectedClass(), &derived);
}

TEST(QMReflectionTest, StoringByNameChecksTheValueAgainstThePropertyType)
{
    // One row holds the property, the offered value, whether it is taken, and the state expected
    // of all four plain fields afterwards. This also catches a value that lands in the wrong
    // field.
    struct Case {
        const char* property;
        json value;
        bool stored;
        std::string id;
        int32_t count;
        bool flag;
        double ratio;
    };
    // Numbers are read leniently: "12 episodes" gives its leading 12, 7.9 loses its fraction and
    // becomes 7, and "99999999999" is held at 2147483647, the largest int32_t. Lists and null are
    // refused for the plain fields, and an unknown name such as "nothing" is refused as well.
    const Case cases[] = {
        { "_id", "abc", true, "abc", -1, false, -1 },
        { "_id", 42, true, "42", -1, false, -1 },
        // An element with attributes where text is expected: its text, or nothing without one.
        { "_id", json { { "_lang", "en" }, { "__text", "S1" } }, true, "S1", -1, false, -1 },
        { "_id", json { { "_lang", "en" } }, false, "unset", -1, false, -1 },
        { "_id", json::array({ "a", "b" }), false, "unset", -1, false, -1 },
        { "_id", nullptr, false, "unset", -1, false, -1 },
        { "count", "12 episodes", true, "unset", 12, false, -1 },
        { "count", 7.9, true, "unset", 7, false, -1 },
        { "count", json { { "__text", "5" } }, true, "unset", 5, false, -1 },
        { "count", "99999999999", true, "unset", 2147483647, false, -1 }, // held inside the property's range
        { "count", json::array(), false, "unset", -1, false, -1 },
        { "flag", "true", true, "unset", -1, true, -1 },
        { "flag", "YES", true, "unset", -1, true, -1 },
        { "flag", 1, true, "unset", -1, true, -1 },
        { "flag", json::object(), false, "unset", -1, false, -1 },
        { "ratio", "1.5", true, "unset", -1, false, 1.5 },
        { "ratio", false, true, "unset", -1, false, 0 },
        // Reply values never reach object, list or date properties.
        { "leaf", json { { "__text", "x" } }, false, "unset", -1, false, -1 },
        { "leaves", json::array({ json::object() }), false, "unset", -1, false, -1 },
        { "when", "Tue, 9 May 2017 21:00:00 -0400", false, "unset", -1, false, -1 },
        { "nothing", "x", false, "unset", -1, false, -1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.property << " <- " << c.value.dump());
        // A new object for each row keeps an earlier stored value from passing as the result of a
        // later one.
        Derived object;
        EXPECT_EQ(QMReflectedClass::setValueForKey(object, c.property, c.value), c.stored);
        EXPECT_EQ(object.id, c.id);
        EXPECT_EQ(object.count, c.count);
        EXPECT_EQ(object.flag, c.flag);
        // Exact comparison works here because 1.5, 0 and -1 have exact binary representations.
        EXPECT_EQ(object.ratio, c.ratio);
        EXPECT_EQ(object.leaf, nullptr);
        EXPECT_TRUE(object.leaves.empty());
        EXPECT_FALSE(object.when);
    }
}

TEST(QMReflectionTest, ModelObjectsReachOnlyPropertiesOfTheirClass)
{
    Derived object;
    auto leaf = std::make_shared<Leaf>();
    // The leaf is handed over as a pointer to the common base, so its static type is lost and the
    // match with the property's class has to be decided at run time.
    EXPECT_TRUE(QMReflectedClass::setValueForKey(object, "leaf", std::shared_ptr<QMReflectable>(leaf)));
    EXPECT_EQ(object.leaf, leaf);
    // An object of another class is refused, and the property keeps its value.
    EXPECT_FALSE(QMReflectedClass::setValueForKey(object, "leaf", std::shared_ptr<QMReflectable>(std::make_shared<Base>())));
    EXPECT_EQ(object.leaf, leaf);
    // A text property takes no model object either, even though a Leaf carries text of its own.
    EXPECT_FALSE(QMReflectedClass::setValueForKey(object, "_id", std::shared_ptr<QMReflectable>(leaf)));
    EXPECT_EQ(object.id, "unset");

    EXPECT_TRUE(QMReflectedClass::setValueForKey(object, "leaves", QMReflectedObjects { leaf, std::make_shared<Leaf>() }));
    EXPECT_EQ(object.leaves.size(), 2u);
    // One foreign element refuses the whole list.
    EXPECT_FALSE(QMReflectedClass::setValueForKey(object, "leaves", QMReflectedObjects { std::make_shared<Leaf>(), std::make_shared<Base>() }));
    EXPECT_EQ(object.leaves.size(), 2u);
    // A list is not unwrapped for a single-object property, even when it holds one object of the
    // right class.
    EXPECT_FALSE(QMReflectedClass::setValueForKey(object, "leaf", QMReflectedObjects { leaf }));

    // 1494378000 is 10 May 2017 01:00 UTC, the same moment as the "Tue, 9 May 2017 21:00:00 -0400"
    // refused in the table above. A date property takes a ready date, but not its text.
    auto date = fnd::Date::dateWithTimeIntervalSince1970(1494378000);
    EXPECT_TRUE(QMReflectedClass::setValueForKey(object, "when", date));
    EXPECT_EQ(object.when, date);

    // A base object does not take a subclass's property.
    Base base;
    // json(true) is a value that a "flag" property would accept, so the refusal can come only from
    // the class of the object.
    EXPECT_FALSE(QMReflectedClass::setValueForKey(base, "flag", json(true)));
}

TEST(QMReflectionTest, DictionaryParserStoresPlainKeysAndRenamesConflictingOnes)
{
    CRVNDictionaryParser parser;
    // Keys with these two names are stored under a prefix: "description" goes to item_description.
    // A model has to describe the prefixed name to receive them.
    EXPECT_EQ(parser.propertyNameConflicts(), (std::set<std::string, std::less<>> { "id", "description" }));

    Derived object;
    // Exercises several paths in one pass: "count" is converted from text, "flag" is an element
    // with an attribute whose "__text" of "1" reads as true, and "unknown" matches no property and
    // is skipped without stopping the rest.
    parser.parseItem(object, json::parse(R"({"__name": "thing", "_id": "D1", "id": "not an attribute", "count": "3",
        "description": "described", "flag": {"_kind": "x", "__text": "1"}, "ratio": ["1", "2"], "unknown": "skipped"})"),
        parser.parsableRegister());
    EXPECT_EQ(object.id, "D1"); // the element "id" went to item_id, which Derived lacks
    EXPECT_EQ(object.count, 3);
    EXPECT_EQ(object.itemDescription, "described");
    EXPECT_TRUE(object.flag);
    // A list of two texts is no number, so the property keeps its default of -1.
    EXPECT_EQ(object.ratio, -1);
}

TEST(QMReflectionTest, DictionaryParserBuildsRegisteredElementsAndLists)
{
    CRVNDictionaryParser parser;
    CRVNParsableRegister reg;
    reg.registerAPIClass("leaf", Base::reflection());
    reg.registerAPIClass("leaf", Leaf::reflection()); // a later registration replaces the earlier one
    // Two registrations concern the list: "leaves" itself, and "leaves_itemArray", whose class the
    // elements get. The elements must be Leaf objects, since the property refuses a list that
    // holds any other class.
    reg.registerAPIClass("leaves", Derived::reflection());
    reg.registerAPIClass("leaves_itemArray", Leaf::reflection());
    EXPECT_EQ(reg.projectClassForAPIClass("leaf"), &Leaf::reflection());
    EXPECT_EQ(reg.projectClassForAPIClass("other"), nullptr);

    // A null leafText means that no leaf object is expected at all; leafTypes lists the expected
    // elements in order.
    struct Case {
        const char* dictionary;
        const char* leafText;
        std::vector<std::string> leafTypes;
    };
    // In the first row the list holds two objects with a bare text between them. The text adds no
    // element, so the types are "a" and "b" with no gap.
    const Case cases[] = {
        { R"({"leaf": {"_type": "main", "__text": "https://img.example.com/a.png"},
              "leaves": [{"_type": "a"}, "text only", {"_type": "b"}]})", "https://img.example.com/a.png", { "a", "b" } },
        // A repeated element that occurs once is a list of one.
        { R"({"leaves": {"_type": "only"}})", nullptr, { "only" } },
        // A registered element holding only text gives no object.
        { R"({"leaf": "https://img.example.com/a.png"})", nullptr, {} },
        { R"({"leaves": []})", nullptr, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dictionary);
        Derived object;
        parser.parseItem(object, json::parse(c.dictionary), reg);
        if (c.leafText) {
            ASSERT_NE(object.leaf, nullptr);
            EXPECT_EQ(object.leaf->text, c.leafText);
        } else {
            EXPECT_EQ(object.leaf, nullptr);
        }
        std::vector<std::string> types;
        // An element without a type would appear as "(none)" in the comparison instead of being
        // dropped unnoticed.
        for (const auto& leaf : object.leaves)
            types.push_back(leaf->type.value_or("(none)"));
        EXPECT_EQ(types, c.leafTypes);
    }
}

TEST(QMReflectionTest, NestingIsBoundedInsteadOfExhaustingTheStack)
{
    // A class that holds its own kind, so that one registration for "node" applies at every level
    // and the input alone sets the depth.
    class Node : public QMReflectable {
    public:
        static const QMReflectedClass& reflection()
        {
            static const QMReflectedClass description = QMReflectedClass::describe<Node>("Node", nullptr).property("node", &Node::setNode);
            return description;
        }
        const QMReflectedClass& reflectedClass() const override { return reflection(); }
        std::shared_ptr<Node> node;
        void setNode(std::shared_ptr<Node> value) { node = std::move(value); }
    };
    json deep = json::object();
    // Each pass wraps the previous value in one more object, giving 5000 levels. Moving the value
    // in avoids copying the whole tree built so far on every pass.
    for (int i = 0; i < 5000; ++i)
        deep = json { { "node", std::move(deep) } };
    CRVNDictionaryParser parser;
    CRVNParsableRegister reg;
    reg.registerAPIClass("node", Node::reflection());
    Node root;
    parser.parseItem(root, deep, reg);
    int depth = 0;
    // The count begins below the root, which the test made itself, so it covers just the objects
    // that the parser created. It must equal the limit plus one, whatever the depth of the input.
    for (auto* node = root.node.get(); node; node = node->node.get())
        ++depth;
    EXPECT_EQ(depth, CRVNDictionaryParser::kMaxNesting + 1);
}

TEST(QMReflectionTest, ParsePropertyReadsURLsAndTrue)
{
    auto url = CRVNAPIParser::parseProperty("https://img.example.com/a.png");
    // The check has to come before std::get, which throws when the variant holds another
    // alternative.
    ASSERT_TRUE(std::holds_alternative<fnd::URL>(url));
    EXPECT_EQ(std::get<fnd::URL>(url).absoluteString(), "https://img.example.com/a.png");
    // These come back as the same JSON: a path without scheme and host, a mailto address, a number
    // and an object. "TRUE" stays text too, so the match with "true" is case-sensitive, unlike
    // storing into a bool property, which takes "YES".
    for (const json& unchanged : { json("/relative/path"), json("mailto:someone@example.com"), json("TRUE"), json(3), json::object() }) {
        SCOPED_TRACE(unchanged.dump());
        auto value = CRVNAPIParser::parseProperty(unchanged);
        ASSERT_TRUE(std::holds_alternative<json>(value));
        EXPECT_EQ(std::get<json>(value), unchanged);
    }
    // json(true) and json("true") are unequal, so this proves a change from text to a boolean.
    EXPECT_EQ(std::get<json>(CRVNAPIParser::parseProperty("true")), json(true));
}
