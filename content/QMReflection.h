// Reflection for the model classes that the reflective dictionary parser fills (the schedule and the
// TV-provider list). Each class describes itself once, in its own .cpp: its name, its parent, how to
// make a new instance, and its declared properties in declaration order, each with a typed setter:
//
//   const QMReflectedClass& CRVNScheduleShowItem::reflection()
//   {
//       static const QMReflectedClass description = QMReflectedClass::describe<CRVNScheduleShowItem>(
//           "CRVNScheduleShowItem", &CRVNScheduleBaseItem::reflection())
//           .property("name", &CRVNScheduleShowItem::setName);
//       return description;
//   }
//
// The kind of a property follows from its setter's parameter type:
//   std::string, std::optional<std::string>     text
//   integers (int32_t, int64_t, ...)             integer
//   bool                                         boolean
//   float, double                                real
//   fnd::Date, std::optional<fnd::Date>          date
//   std::shared_ptr<M>                           one model object of class M (or a subclass)
//   std::vector<std::shared_ptr<M>>              a list of model objects of class M
//
// Storing by name checks the value against that kind, so a property never receives a value of
// another type: a reply value (JSON) reaches text, integer, boolean and real properties by the
// readings below and nothing else; model objects reach only object and list properties of a
// matching class; a value that does not fit is refused and the property keeps what it held.
//   text     a string as it is; a number or boolean in its text form; a dictionary by its "__text"
//            string (the XML form of an element that has attributes), refused without one
//   integer  the integer reading of a string (as NSString's integerValue), a number or a boolean;
//            a dictionary by its "__text"; held inside the property's range
//   boolean  the truth reading of a string (as NSString's boolValue), a number or a boolean;
//            a dictionary by its "__text"
//   real     the numeric reading of a string, a number or a boolean; a dictionary by its "__text"
//   date     only a date
// Arrays and null never reach a text or scalar property.
//
// Descriptions are immutable once made (function-local statics), so they may be read from any
// thread; the objects they fill are not thread-safe.
#pragma once

#include "platform/foundation/Date.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

class QMReflectedClass;

// The base of every object that a QMReflectedClass describes.
class QMReflectable {
public:
    virtual ~QMReflectable() = default;
    // The description of the receiver's own class.
    virtual const QMReflectedClass& reflectedClass() const = 0;
};

using QMReflectedObjects = std::vector<std::shared_ptr<QMReflectable>>;
// A value offered to a property: a value of a reply, one model object, a list of model objects or a date.
using QMReflectedValue = std::variant<nlohmann::json, std::shared_ptr<QMReflectable>, QMReflectedObjects, fnd::Date>;

enum class QMPropertyKind {
    Text,
    Integer,
    Boolean,
    Real,
    Date,
    Object,
    ObjectArray,
};

namespace qm_reflection_detail {

std::optional<std::string> textReading(const nlohmann::json& value);
std::optional<int64_t> integerReading(const nlohmann::json& value);
std::optional<bool> booleanReading(const nlohmann::json& value);
std::optional<double> realReading(const nlohmann::json& value);

template<typename T>
struct IsOptional : std::false_type { };
template<typename T>
struct IsOptional<std::optional<T>> : std::true_type { };

template<typename T>
struct IsSharedPtr : std::false_type { };
template<typename T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type { };

template<typename T>
struct IsSharedPtrVector : std::false_type { };
template<typename T>
struct IsSharedPtrVector<std::vector<std::shared_ptr<T>>> : std::true_type { };

// How a setter parameter of type V is filled: its kind and the conversion of an offered value.
template<typename V>
struct Conversion {
    static constexpr bool isText = std::is_same_v<V, std::string> || std::is_same_v<V, std::optional<std::string>>;
    static constexpr bool isDate = std::is_same_v<V, fnd::Date> || std::is_same_v<V, std::optional<fnd::Date>>;
    static constexpr bool isBoolean = std::is_same_v<V, bool>;
    static constexpr bool isInteger = std::is_integral_v<V> && !isBoolean;
    static constexpr bool isReal = std::is_floating_point_v<V>;
    static constexpr bool isObject = IsSharedPtr<V>::value;
    static constexpr bool isObjectArray = IsSharedPtrVector<V>::value;
    static_assert(isText || isDate || isBoolean || isInteger || isReal || isObject || isObjectArray,
        "a reflected property's setter takes text, a number, a boolean, a date, a model object or a list of model objects");

    static constexpr QMPropertyKind kind()
    {
        if constexpr (isText)
            return QMPropertyKind::Text;
        else if constexpr (isDate)
            return QMPropertyKind::Date;
        else if constexpr (isBoolean)
            return QMPropertyKind::Boolean;
        else if constexpr (isInteger)
            return QMPropertyKind::Integer;
        else if constexpr (isReal)
            return QMPropertyKind::Real;
        else if constexpr (isObject)
            return QMPropertyKind::Object;
        else
            return QMPropertyKind::ObjectArray;
    }

    static std::optional<V> convert(const QMReflectedValue& value)
    {
        if constexpr (isObject) {
            using Model = typename V::element_type;
            auto* object = std::get_if<std::shared_ptr<QMReflectable>>(&value);
            if (!object)
                return std::nullopt;
            if (!*object)
                return V();
            auto typed = std::dynamic_pointer_cast<Model>(*object);
            if (!typed)
                return std::nullopt;
            return typed;
        } else if constexpr (isObjectArray) {
            using Model = typename V::value_type::element_type;
            auto* objects = std::get_if<QMReflectedObjects>(&value);
            if (!objects)
                return std::nullopt;
            V typed;
            typed.reserve(objects->size());
            for (const auto& object : *objects) {
                auto element = std::dynamic_pointer_cast<Model>(object);
                if (!element)
                    return std::nullopt; // a null or foreign element refuses the whole list
                typed.push_back(std::move(element));
            }
            return typed;
        } else if constexpr (isDate) {
            auto* date = std::get_if<fnd::Date>(&value);
            if (!date)
                return std::nullopt;
            return V(*date);
        } else {
            auto* json = std::get_if<nlohmann::json>(&value);
            if (!json)
                return std::nullopt;
            if constexpr (isText) {
                auto text = textReading(*json);
                if (!text)
                    return std::nullopt;
                return V(std::move(*text));
            } else if constexpr (isBoolean) {
                return booleanReading(*json);
            } else if constexpr (isInteger) {
                auto number = integerReading(*json);
                if (!number)
                    return std::nullopt;
                if constexpr (std::is_signed_v<V>) {
                    if (*number < static_cast<int64_t>(std::numeric_limits<V>::min()))
                        return std::numeric_limits<V>::min();
                } else if (*number < 0) {
                    return V(0);
                }
                if (static_cast<uint64_t>(std::max<int64_t>(*number, 0)) > static_cast<uint64_t>(std::numeric_limits<V>::max()))
                    return std::numeric_limits<V>::max();
                return static_cast<V>(*number);
            } else {
                auto number = realReading(*json);
                if (!number)
                    return std::nullopt;
                return static_cast<V>(*number);
            }
        }
    }
};

} // namespace qm_reflection_detail

// One declared property: its name, kind and typed setter.
class QMReflectedProperty {
public:
    using Setter = std::function<bool(QMReflectable&, const QMReflectedValue&)>;

    QMReflectedProperty(std::string name, QMPropertyKind kind, Setter setter)
        : m_name(std::move(name))
        , m_kind(kind)
        , m_setter(std::move(setter))
    {
    }

    const std::string& name() const { return m_name; }
    QMPropertyKind kind() const { return m_kind; }
    // Stores the value when it fits the property (see above) and the object is of the declaring
    // class; answers whether it stored.
    bool setValue(QMReflectable& object, const QMReflectedValue& value) const { return m_setter(object, value); }

private:
    std::string m_name;
    QMPropertyKind m_kind;
    Setter m_setter;
};

class QMReflectedClass {
public:
    // Collects the description of class T; converts to the finished description.
    template<typename T>
    class Builder {
    public:
        Builder(std::string name, const QMReflectedClass* superclass)
            : m_name(std::move(name))
            , m_superclass(superclass)
        {
        }

        // Declares the next property, set through `setter` (a member of T or of one of its bases).
        template<typename C, typename V>
        Builder&& property(std::string name, void (C::*setter)(V)) &&
        {
            static_assert(std::is_base_of_v<C, T>, "the setter belongs to the described class or a base of it");
            using Value = std::remove_cvref_t<V>;
            using Conversion = qm_reflection_detail::Conversion<Value>;
            m_properties.emplace_back(std::move(name), Conversion::kind(), [setter](QMReflectable& object, const QMReflectedValue& value) {
                auto* target = dynamic_cast<T*>(&object);
                if (!target)
                    return false;
                auto converted = Conversion::convert(value);
                if (!converted)
                    return false;
                (target->*setter)(std::move(*converted));
                return true;
            });
            return std::move(*this);
        }

        operator QMReflectedClass() &&
        {
            return QMReflectedClass(std::move(m_name), m_superclass, [] { return std::shared_ptr<QMReflectable>(std::make_shared<T>()); },
                std::move(m_properties));
        }

    private:
        std::string m_name;
        const QMReflectedClass* m_superclass;
        std::vector<QMReflectedProperty> m_properties;
    };

    // Starts the description of T, which derives from QMReflectable and can be made plainly. The
    // superclass is the description of T's nearest described base; nothing when T has none.
    template<typename T>
    static Builder<T> describe(std::string name, const QMReflectedClass* superclass)
    {
        static_assert(std::is_base_of_v<QMReflectable, T>, "described classes derive from QMReflectable");
        return Builder<T>(std::move(name), superclass);
    }

    const std::string& name() const { return m_name; }
    const QMReflectedClass* superclass() const { return m_superclass; }
    bool isSubclassOf(const QMReflectedClass& other) const;

    // The properties this class declares, in declaration order.
    const std::vector<QMReflectedProperty>& declaredProperties() const { return m_properties; }
    // The names of every property of the class: its ancestors' first (the farthest ancestor's
    // first), then its own, each class's in declaration order.
    std::vector<std::string> propertyNames() const;
    // The property of that name that the class or its nearest ancestor declares; nothing when none does.
    const QMReflectedProperty* propertyNamed(std::string_view name) const;
    bool hasProperty(std::string_view name) const { return propertyNamed(name) != nullptr; }

    // A new, plainly made instance of the class.
    std::shared_ptr<QMReflectable> newObject() const { return m_factory(); }

    // Stores the value on the object under the property of that name (see above); answers whether it
    // did. Unknown names and values that do not fit are refused.
    static bool setValueForKey(QMReflectable& object, std::string_view name, const QMReflectedValue& value);

private:
    using Factory = std::function<std::shared_ptr<QMReflectable>()>;
    QMReflectedClass(std::string name, const QMReflectedClass* superclass, Factory factory, std::vector<QMReflectedProperty> properties);

    std::string m_name;
    const QMReflectedClass* m_superclass;
    Factory m_factory;
    std::vector<QMReflectedProperty> m_properties;
};
