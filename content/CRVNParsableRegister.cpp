/*
 * Keeps a map from element names to model classes; it stores the address of each class, so a
 * registered description must outlive the register.
 */
#include "content/CRVNParsableRegister.h"

void CRVNParsableRegister::registerAPIClass(std::string_view elementName, const QMReflectedClass& projectClass)
{
    m_parsableRegisteredClass.insert_or_assign(std::string(elementName), &projectClass);
}

const QMReflectedClass* CRVNParsableRegister::projectClassForAPIClass(std::string_view elementName) const
{
    auto it = m_parsableRegisteredClass.find(elementName);
    return it == m_parsableRegisteredClass.end() ? nullptr : it->second;
}
