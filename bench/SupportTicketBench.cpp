// Filling the support ticket's template: a template of 64 KiB holding every tag, with a feedback
// text of 256 KiB that is itself full of percent signs and tag names (which stay as typed). Goal:
// well under 2 ms for that size, and time growing linearly with the text (the size argument scales
// template and comment together: 1/4, 1, 4 and 16 times the goal's size).
#include "AllocationCounting.h"
#include "settings/CRVNSettingsTicketTemplate.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <array>
#include <string>
#include <string_view>

namespace {

constexpr std::array<std::string_view, 19> kTags = { "%ISSUE_ID%", "%EMAIL%", "%COMMENT%", "%APP_VERSION%", "%DEVICE_ID%",
    "%DEVICE_TYPE%", "%ADOBE_AUTHENTICATION%", "%COOKIE%", "%USER_ALLOWED%", "%USER_IP%", "%USER_COUNTRY%", "%USER_STATE%",
    "%USER_CITY%", "%USER_ZIP%", "%CLIENT_IP%", "%CLIENT_XFF%", "%CONNECTION_TYPE%", "%OPERATING_SYSTEM%", "%USER_AGENT%" };

// Every tag once (the comment only once, as a real template has it), then lines of text with the
// other tags, lone percent signs and unknown tags until the size is reached.
std::string makeTemplate(size_t bytes)
{
    std::string text;
    for (auto tag : kTags)
        text += std::string(tag.substr(1, tag.size() - 2)) + ": " + std::string(tag) + "\n";
    for (size_t i = 0; text.size() < bytes; ++i) {
        auto tag = kTags[i % kTags.size()];
        if (tag == "%COMMENT%")
            tag = "%UNKNOWN_TAG%";
        text += "Line " + std::to_string(i) + ": 50% of " + std::string(tag) + " and a % b %-% c\n";
    }
    return text;
}

std::string makeComment(size_t bytes)
{
    std::string text;
    while (text.size() < bytes)
        text += "It froze at 50% again, call %USER_IP% or %x% please. ";
    return text;
}

CRVNSettingsTicketTemplate::Values makeValues(size_t commentBytes)
{
    CRVNSettingsTicketTemplate::Values values;
    for (auto tag : kTags)
        values[std::string(tag)] = "value of " + std::string(tag.substr(1, tag.size() - 2));
    values["%COMMENT%"] = makeComment(commentBytes);
    values["%EMAIL%"] = "viewer@example.com";
    return values;
}

void BM_FillSupportTicket(benchmark::State& state)
{
    // The argument is the template's size in KiB; the comment is four times as long.
    const size_t templateBytes = static_cast<size_t>(state.range(0)) * 1024;
    const std::string ticketTemplate = makeTemplate(templateBytes);
    const auto values = makeValues(4 * templateBytes);
    // Tickets come from the heap, which keeps its top: otherwise glibc maps and unmaps large tickets,
    // or gives the heap's top back to the system after each smaller one, and the page faults of the
    // next ticket would be measured, not the fill.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    size_t bytes = 0;
    const long allocationsBefore = benchAllocations();
    for (auto _ : state) {
        std::string ticket = CRVNSettingsTicketTemplate::fill(ticketTemplate, values);
        bytes = ticket.size();
        benchmark::DoNotOptimize(ticket);
    }
    const auto input = static_cast<int64_t>(ticketTemplate.size() + values.at("%COMMENT%").size());
    state.SetComplexityN(input);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * input);
    state.counters["ticket_bytes"] = static_cast<double>(bytes);
    // The text is reserved once for the template and the values; a template that repeats tags may
    // grow it once or twice more.
    state.counters["allocations_per_fill"] = static_cast<double>(benchAllocations() - allocationsBefore) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FillSupportTicket)->Arg(16)->Arg(64)->Arg(256)->Arg(1024)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

} // namespace
