// The base of the parsers that turn a reply of the video platform, read by the XML-to-dictionary
// parser, into model objects. A subclass registers its element names in setupParseConfiguration and
// checks the root in parseResponseParsableRegister; the base answers nothing.
#pragma once

#include "content/CRVNParsableRegister.h"
#include "content/QMReflection.h"
#include "platform/foundation/URL.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <variant>
#include <vector>

// A value as parseProperty reads it: a URL, or the value itself (the text "true" as true).
using CRVNParsedProperty = std::variant<nlohmann::json, fnd::URL>;

class CRVNAPIParser {
public:
    CRVNAPIParser() = default;
    virtual ~CRVNAPIParser() = default;
    CRVNAPIParser(const CRVNAPIParser&) = delete;
    CRVNAPIParser& operator=(const CRVNAPIParser&) = delete;

    // The parser's register, set up by setupParseConfiguration on first use (a constructor cannot
    // reach the subclass's override).
    CRVNParsableRegister& parsableRegister();

    // The model of the reply, through parseResponseParsableRegister with the own register.
    std::shared_ptr<QMReflectable> parseResponse(const nlohmann::json& response);
    virtual std::shared_ptr<QMReflectable> parseResponseParsableRegister(const nlohmann::json& response, const CRVNParsableRegister& parsableRegister);

    // The property names of the class, then of its parent, and so on up to the root; nothing for no
    // class. Each class's names are in declaration order.
    static std::vector<std::string> getAllPropertiesFromClass(const QMReflectedClass* projectClass);

    // A text that forms a URL with scheme and host gives the URL, the text "true" gives true, and
    // anything else stays as it is.
    static CRVNParsedProperty parseProperty(const nlohmann::json& value);

protected:
    // Registers the subclass's element names; empty here.
    virtual void setupParseConfiguration(CRVNParsableRegister& parsableRegister);

private:
    CRVNParsableRegister m_parsableRegister;
    bool m_configured = false;
};
