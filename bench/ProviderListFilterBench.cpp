#include "platform/foundation/ManualRunLoop.h"
#include "platform/net/XmlDictionaryParser.h"
#include "platform/ui/View.h"
#include "signin/CRVNAuth.h"
#include "signin/CRVNDistributorsModel.h"
#include "signin/CRVNDistributorsParser.h"
#include "signin/CRVNLoginProviderSelectorListController.h"
#include "signin/CRVNLoginProviderSelectorListFilter.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// 500 provider names of one to three words, some with accents, as a long provider list has them.
std::vector<std::string> providerNames()
{
    const char* first[] = { "Blue", "Coast", "Éclair", "Harbor", "Valley", "Summit", "Prairie", "Cañon", "Delta", "Metro" };
    const char* second[] = { "Cable", "TV", "Communications", "Fiber", "Broadband", "Télé", "Vision", "Net", "Link", "Wave" };
    std::vector<std::string> names;
    for (int i = 0; i < 500; ++i)
        names.push_back(std::string(first[i % 10]) + " " + second[(i / 10) % 10] + (i % 3 ? " " + std::to_string(i) : std::string()));
    return names;
}

std::shared_ptr<CRVNDistributorsModel> providerList(const std::vector<std::string>& names)
{
    std::string xml = "<distributors>";
    for (size_t i = 0; i < names.size(); ++i)
        xml += "<distributor id=\"p" + std::to_string(i) + "\" fwid=\"1\" tier=\"1\"><name>" + names[i] + "</name></distributor>";
    xml += "</distributors>";
    auto reply = net::XmlDictionaryParser::parse(xml);
    CRVNDistributorsParser parser;
    return reply.ok() ? parser.parseDistributors(reply.value()) : nullptr;
}

} // namespace

// One keystroke of the provider list's search: the word-start match over 500 names (the names are
// folded once, when the list is made). Goal: well under 2 ms.
static void BM_ProviderFilterOneKeystroke(benchmark::State& state)
{
    const CRVNLoginProviderSelectorListFilter filter(providerNames());
    size_t kept = 0;
    for (auto _ : state) {
        auto matches = filter.matchingIndices("ca");
        kept = matches.size();
        benchmark::DoNotOptimize(matches);
    }
    state.counters["kept"] = static_cast<double>(kept);
}
BENCHMARK(BM_ProviderFilterOneKeystroke)->Unit(benchmark::kMicrosecond);

// The same keystroke as the screen takes it: filter, then the table's faded reload of its section.
static void BM_ProviderListFilterWithReload(benchmark::State& state)
{
    fnd::testing::ManualRunLoop loop;
    CRVNAuth::sharedAuth().setDistributorsModel(providerList(providerNames()));
    auto controller = std::make_shared<CRVNLoginProviderSelectorListController>();
    auto content = ui::View::create({ 0, 0, 375, 667 });
    controller->setContentView(content);
    controller->loadContent();
    content->layoutIfNeeded();
    const char* texts[] = { "c", "ca", "cab" };
    size_t step = 0;
    for (auto _ : state) {
        controller->filterWith(texts[step++ % 3]);
        content->layoutIfNeeded();
        benchmark::DoNotOptimize(controller->getCurrentArray().size());
    }
    CRVNAuth::sharedAuth().setDistributorsModel(nullptr);
}
BENCHMARK(BM_ProviderListFilterWithReload)->Unit(benchmark::kMicrosecond);
