// The reflective parser: fills model objects from the dictionaries that the XML-to-dictionary parser
// makes, storing each value in the model property of the same name and making nested model objects
// for the element names of the register.
//
// For each key K of a dictionary D filled into a target T (keys in the dictionary's order):
// - K registered to class M:
//   - D[K] a list: for each property name P of M (getAllPropertiesFromClass), when D[P] is a list and
//     a class E is registered for K + "_itemArray", one new E per dictionary element of D[P], each
//     filled by these rules, stored on T under P when T has such a property;
//   - D[K] a dictionary and a class registered for K + "_itemArray": a repeated element that occurs
//     once (the XML form gives it as itself, not as a list of one), read as a list of that one;
//   - D[K] another dictionary: a new M filled from it, stored on T under K when T has such a property;
//   - anything else: nothing.
// - K not registered: stored unchanged on T under K, or under "item_" + K for the names of
//   propertyNameConflicts, when T has that property.
// Storing goes through the property's typed setter (QMReflection.h): a value that does not fit the
// property is skipped, so a property never holds a value of another type. Nested model objects are
// made only when T has the property that would hold them, and not beyond kMaxNesting levels.
#pragma once

#include "content/CRVNAPIParser.h"

#include <set>
#include <string>

class CRVNDictionaryParser : public CRVNAPIParser {
public:
    static constexpr int kMaxNesting = 64;

    // {"id", "description"}: names every model object already has, stored as item_id, item_description.
    const std::set<std::string, std::less<>>& propertyNameConflicts() const { return m_propertyNameConflicts; }

    void parseItem(QMReflectable& target, const nlohmann::json& classDictionary, const CRVNParsableRegister& parsableRegister) const;

private:
    void parseItem(QMReflectable& target, const nlohmann::json& classDictionary, const CRVNParsableRegister& parsableRegister, int depth) const;
    std::shared_ptr<QMReflectable> newFilledObject(const QMReflectedClass& projectClass, const nlohmann::json& classDictionary,
        const CRVNParsableRegister& parsableRegister, int depth) const;

    std::set<std::string, std::less<>> m_propertyNameConflicts { "id", "description" };
};
