#include "settings/CRVNSettingsTicketTemplate.h"

std::string CRVNSettingsTicketTemplate::fill(std::string_view ticketTemplate, const Values& values)
{
    std::string ticket;
    size_t valuesSize = 0;
    for (const auto& [tag, value] : values)
        valuesSize += value.size();
    ticket.reserve(ticketTemplate.size() + valuesSize);

    size_t copied = 0; // the template up to here is in the ticket
    size_t at = ticketTemplate.find('%');
    while (at != std::string_view::npos) {
        size_t end = at + 1;
        while (end < ticketTemplate.size() && isTagCharacter(ticketTemplate[end]))
            ++end;
        if (end == at + 1 || end == ticketTemplate.size() || ticketTemplate[end] != '%') {
            // Not a tag: this percent sign stays, and a tag may start at the next one.
            at = ticketTemplate.find('%', at + 1);
            continue;
        }
        ticket.append(ticketTemplate, copied, at - copied);
        const std::string_view tag = ticketTemplate.substr(at, end + 1 - at);
        if (auto found = values.find(tag); found != values.end())
            ticket += found->second;
        copied = end + 1;
        at = ticketTemplate.find('%', copied);
    }
    ticket.append(ticketTemplate, copied);
    return ticket;
}
