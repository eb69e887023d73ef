/*
 * Fills a model object from a dictionary by recursion. The public parseItem starts at depth 0; the
 * private one goes through the keys, storing plain values directly and asking newFilledObject for
 * nested objects, which calls parseItem again. The register decides which keys become objects, and
 * the target's reflected class decides which of them are kept.
 */
#include "content/CRVNDictionaryParser.h"

void CRVNDictionaryParser::parseItem(QMReflectable& target, const nlohmann::json& classDictionary, const CRVNParsableRegister& parsableRegister) const
{
    parseItem(target, classDictionary, parsableRegister, 0);
}

std::shared_ptr<QMReflectable> CRVNDictionaryParser::newFilledObject(const QMReflectedClass& projectClass, const nlohmann::json& classDictionary,
    const CRVNParsableRegister& parsableRegister, int depth) const
{
    auto object = projectClass.newObject();
    // Depth grows only here, once per nested object, whether it came from a list or a single
    // element.
    parseItem(*object, classDictionary, parsableRegister, depth + 1);
    return object;
}

void CRVNDictionaryParser::parseItem(QMReflectable& target, const nlohmann::json& classDictionary, const CRVNParsableRegister& parsableRegister, int depth) const
{
    // Level 64 is still filled; an object made for level 65 comes back with nothing set, which
    // bounds the recursion on a deeply nested reply.
    if (!classDictionary.is_object() || depth > kMaxNesting)
        return;
    const auto& targetClass = target.reflectedClass();
    for (const auto& [key, value] : classDictionary.items()) {
        if (auto* projectClass = parsableRegister.projectClassForAPIClass(key)) {
            auto* itemClass = parsableRegister.projectClassForAPIClass(key + std::string(kCRVNItemArraySuffix));
            // A repeated element that occurs once arrives as itself.
            const bool singleRepeated = value.is_object() && itemClass;
            if (value.is_array() || singleRepeated) {
                if (!itemClass)
                    continue;
                // The registered class's property names choose what is filled, not the key alone:
                // if the class for "a" declares "a" and "b" and both hold lists, both are built
                // with the item class of "a".
                for (const auto& propertyName : getAllPropertiesFromClass(projectClass)) {
                    if (!targetClass.hasProperty(propertyName))
                        continue;
                    // Declared outside the branch because elements may point at it until the loop
                    // below has finished.
                    nlohmann::json single;
                    const nlohmann::json* elements = nullptr;
                    if (propertyName == key) {
                        if (singleRepeated) {
                            single = nlohmann::json::array({ value });
                            elements = &single;
                        } else {
                            elements = &value;
                        }
                    } else {
                        auto it = classDictionary.find(propertyName);
                        if (it != classDictionary.end() && it->is_array())
                            elements = &*it;
                    }
                    if (!elements)
                        continue;
                    QMReflectedObjects objects;
                    objects.reserve(elements->size());
                    for (const auto& element : *elements) {
                        // A repeated element holding only text has nothing to fill an item with.
                        if (element.is_object())
                            objects.push_back(newFilledObject(*itemClass, element, parsableRegister, depth));
                    }
                    // Passed on even when empty: a list holding only texts gives an empty list of
                    // objects.
                    QMReflectedClass::setValueForKey(target, propertyName, objects);
                }
            } else if (value.is_object()) {
                // Tested before building, so no subtree is parsed for a property the target lacks.
                if (targetClass.hasProperty(key))
                    QMReflectedClass::setValueForKey(target, key, newFilledObject(*projectClass, value, parsableRegister, depth));
            }
            // A registered key ends here even when nothing was stored, so a plain text under it is
            // not stored as a raw value.
            continue;
        }
        const bool conflicting = m_propertyNameConflicts.find(key) != m_propertyNameConflicts.end();
        const std::string propertyName = conflicting ? "item_" + key : key;
        QMReflectedClass::setValueForKey(target, propertyName, value);
    }
}
