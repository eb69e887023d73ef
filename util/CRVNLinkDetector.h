// Finds web links in plain text, as a link detector does for text views: an address that starts
// with a scheme and "://" ("https://example.com/a?b=1") or with "www." ("www.example.com/help").
// A link runs over the characters a URL may hold and stops at a blank, a quote or an angle bracket;
// closing punctuation at its end (".", ",", ";", ":", "!", "?", "'", and a ")" or "]" without its
// opening partner in the link) belongs to the sentence, not the link. Safe on any thread.
#pragma once

#include "platform/graphics/AttributedString.h"

#include <string_view>
#include <vector>

// The links of the text in order, as byte ranges.
std::vector<gfx::TextRange> detectLinks(std::string_view text);
