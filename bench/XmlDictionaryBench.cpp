// XML-to-dictionary throughput on a 1 MB document shaped like the support and provider-list
// replies: repeated records with attributes, text, nested lists and blank text between elements.
#include "platform/net/XmlDictionaryParser.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// The size is tested before each record, so the text ends with a whole record at or just past the
// target, and the closing tag keeps it well formed.
std::string makeDocument(size_t targetBytes)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<distributors>\n";
    for (int i = 0; xml.size() < targetBytes; ++i) {
        auto n = std::to_string(i);
        // The CDATA section carries a bare ampersand and an unclosed tag, which would be malformed
        // as ordinary text. The two thumbnails share one element name, so each record also holds a
        // repeated key.
        xml += "  <distributor id=\"" + n + "\" tier=\"" + std::to_string(i % 3) + "\">\n"
            "    <name>Provider " + n + "</name>\n"
            "    <!-- logo variants -->\n"
            "    <thumbnails>\n"
            "      <thumbnail type=\"selector\" width=\"300\">https://img.example.test/p/" + n + "/selector.png</thumbnail>\n"
            "      <thumbnail type=\"picker\" width=\"120\">https://img.example.test/p/" + n + "/picker.png</thumbnail>\n"
            "    </thumbnails>\n"
            "    <desc><![CDATA[Watch live & on demand <br> with provider " + n + "]]></desc>\n"
            "    <empty/>\n"
            "  </distributor>\n";
    }
    xml += "</distributors>\n";
    return xml;
}

void BM_XmlDictionaryParse1MB(benchmark::State& state)
{
    const std::string document = makeDocument(1024 * 1024);
    for (auto _ : state) {
        auto result = net::XmlDictionaryParser::parse(document);
        // SkipWithError does not leave the function: the rest of this pass still runs, then the
        // loop ends.
        if (!result.ok())
            state.SkipWithError("the document did not parse");
        benchmark::DoNotOptimize(result);
    }
    // Counts the real length, which is a little over the target.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(document.size()));
}
BENCHMARK(BM_XmlDictionaryParse1MB)->Unit(benchmark::kMillisecond);

} // namespace
