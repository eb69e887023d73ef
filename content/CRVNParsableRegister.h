// The element names that a reflective parser turns into model objects, each with its model class.
// A name followed by kCRVNItemArraySuffix names the class of the elements of a repeated element.
#pragma once

#include <map>
#include <string>
#include <string_view>

class QMReflectedClass;

inline constexpr std::string_view kCRVNItemArraySuffix = "_itemArray";

class CRVNParsableRegister {
public:
    // A later registration of a name replaces the earlier one.
    void registerAPIClass(std::string_view elementName, const QMReflectedClass& projectClass);
    // The class registered for the name; nothing when none is.
    const QMReflectedClass* projectClassForAPIClass(std::string_view elementName) const;

    const std::map<std::string, const QMReflectedClass*, std::less<>>& parsableRegisteredClass() const { return m_parsableRegisteredClass; }

private:
    std::map<std::string, const QMReflectedClass*, std::less<>> m_parsableRegisteredClass;
};
