// Upper- and lower-casing of the texts the screens show, by Unicode's full case mappings (so "ß"
// becomes "SS" and accented letters change case), in no particular locale. Pure functions, safe on
// any thread; text that is not valid UTF-8 has its bad bytes replaced.
#pragma once

#include <string>
#include <string_view>

std::string upperCasedString(std::string_view text);
std::string lowerCasedString(std::string_view text);
