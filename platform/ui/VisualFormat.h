// The visual format language of Auto Layout: a line of views and gaps turned into constraints.
//
//   "H:|-10-[a]-(>=5)-[b(==40)]|"   a 10 from the left edge, b 40 wide at the right edge, a gap of
//                                   at least 5 between them
//   "V:|[header(40)][body]-20-|"    stacked, flush, body 20 above the bottom
//
// Grammar: (H|V:)? (|connection)? [view(predicates)?] (connection [view...])* (connection|)?
// A connection is nothing (flush), "-" (the standard gap: 8 between views, 20 to the superview's
// edge) or "-predicates-"; predicates are a number or metric name, or a parenthesised, comma
// separated list of (==|<=|>=)? (number | metric | view name) (@priority)?. Numbers may be signed
// inside parentheses ("-(-8)-"). Horizontal lines use leading and trailing edges; the options'
// alignment (LayoutFormatAlignAll...) adds an alignment constraint between consecutive views and
// must be perpendicular to the line. Spaces between tokens are ignored.
//
// A malformed string, or a name missing from the metrics or views, is an error value whose
// description points at the place ("Unable to parse constraint format: ..."); nothing is thrown.
#pragma once

#include "platform/foundation/Error.h"
#include "platform/ui/LayoutConstraint.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class VisualFormat {
public:
    static constexpr std::string_view kErrorDomain = "ui.VisualFormatErrorDomain";
    static constexpr long kParseError = 1;

    static constexpr double kStandardSpacing = 8;
    static constexpr double kSuperviewSpacing = 20;

    static fnd::Result<std::vector<std::shared_ptr<LayoutConstraint>>> constraints(std::string_view format,
        unsigned options, const LayoutConstraint::MetricMap& metrics, const LayoutConstraint::ViewMap& views);
};

} // namespace ui
