/*
 * Reads JSON values as typed values, and finds and sets model properties by name along a chain of
 * class descriptions. setValueForKey looks the property up from the object's own description; for
 * text and scalar kinds the property's setter then calls the matching reading. A null, an array or
 * a dictionary without a "__text" string reads as nullopt, on which the setter refuses the value
 * and leaves the object as it was.
 */
#include "content/QMReflection.h"

#include "content/QMParser.h"
#include "platform/foundation/TextValues.h"

namespace qm_reflection_detail {

namespace {

// The text of an element that has attributes, which the XML form gives as a dictionary.
const nlohmann::json* elementText(const nlohmann::json& value)
{
    if (!value.is_object())
        return nullptr;
    auto it = value.find("__text");
    return it != value.end() && it->is_string() ? &*it : nullptr;
}

} // namespace

std::optional<std::string> textReading(const nlohmann::json& value)
{
    if (value.is_string() || value.is_number() || value.is_boolean())
        return QMParser::NSStringConsistencyCheck(value);
    if (auto* text = elementText(value))
        return text->get<std::string>();
    return std::nullopt;
}

std::optional<int64_t> integerReading(const nlohmann::json& value)
{
    if (value.is_string() || value.is_number() || value.is_boolean())
        return QMParser::NSIntegerConsistencyCheck(value);
    // The element's text goes through the same check as a plain string, so {"__text": "12"} and
    // "12" both read as 12.
    if (auto* text = elementText(value))
        return QMParser::NSIntegerConsistencyCheck(*text);
    return std::nullopt;
}

std::optional<bool> booleanReading(const nlohmann::json& value)
{
    if (value.is_string() || value.is_number() || value.is_boolean())
        return QMParser::booleanConsistencyCheck(value);
    if (auto* text = elementText(value))
        return QMParser::booleanConsistencyCheck(*text);
    return std::nullopt;
}

std::optional<double> realReading(const nlohmann::json& value)
{
    const nlohmann::json* source = &value;
    if (!value.is_string() && !value.is_number() && !value.is_boolean()) {
        source = elementText(value);
        if (!source)
            return std::nullopt;
    }
    // From here the source is a string, a number or a boolean, so once the first two are handled
    // the last get<double> meets only numbers.
    if (source->is_string())
        return fnd::doubleValue(source->get_ref<const std::string&>());
    if (source->is_boolean())
        return source->get<bool>() ? 1.0 : 0.0;
    return source->get<double>();
}

} // namespace qm_reflection_detail

// The superclass pointer is not owned, so the parent's description must outlive this one.
QMReflectedClass::QMReflectedClass(std::string name, const QMReflectedClass* superclass, Factory factory, std::vector<QMReflectedProperty> properties)
    : m_name(std::move(name))
    , m_superclass(superclass)
    , m_factory(std::move(factory))
    , m_properties(std::move(properties))
{
}

bool QMReflectedClass::isSubclassOf(const QMReflectedClass& other) const
{
    // Descriptions are compared by address, so a class needs one single description object. The
    // walk starts at the class itself, which therefore counts as its own subclass.
    for (auto* cls = this; cls; cls = cls->m_superclass) {
        if (cls == &other)
            return true;
    }
    return false;
}

std::vector<std::string> QMReflectedClass::propertyNames() const
{
    std::vector<std::string> names;
    // Recursion puts the ancestors' names first; a name declared again in a subclass appears
    // twice.
    if (m_superclass)
        names = m_superclass->propertyNames();
    for (const auto& property : m_properties)
        names.push_back(property.name());
    return names;
}

const QMReflectedProperty* QMReflectedClass::propertyNamed(std::string_view name) const
{
    // Searches from the class upwards, so a redeclared property hides the ancestor's.
    for (auto* cls = this; cls; cls = cls->m_superclass) {
        for (const auto& property : cls->m_properties) {
            if (property.name() == name)
                return &property;
        }
    }
    return nullptr;
}

bool QMReflectedClass::setValueForKey(QMReflectable& object, std::string_view name, const QMReflectedValue& value)
{
    auto* property = object.reflectedClass().propertyNamed(name);
    return property && property->setValue(object, value);
}
