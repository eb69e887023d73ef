// Reads an XML reply into a dictionary (XmlDictionaryParser). Accepts "application/xml" and
// "text/xml". An empty body reads as null: no document.
#pragma once

#include "platform/net/ResponseDecoder.h"

namespace net {

class XmlDictionaryResponseDecoder : public ResponseDecoder {
public:
    XmlDictionaryResponseDecoder();

    std::optional<size_t> maximumBodySize() const override { return kMaximumDocumentBodySize; }

protected:
    fnd::Result<nlohmann::json> decodeBody(const HttpResponse& response) const override;
};

} // namespace net
