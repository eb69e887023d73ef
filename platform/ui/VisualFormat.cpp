/*
 * Turns a visual format string such as "H:|-[a]-8-[b]|" into layout constraints. A
 * recursive-descent parser moves one cursor through the text, collecting the views and the gaps
 * between them, and builds constraints only once the whole line has parsed. Its helpers return an
 * optional error, empty on success, and the first failure ends the run, so a caller gets either
 * the full list or one error. Names are looked up in the caller's metric and view maps during
 * parsing.
 */
#include "platform/ui/VisualFormat.h"

#include "platform/ui/View.h"

#include <cctype>
#include <cstdlib>
#include <optional>

namespace ui {

namespace {

// One condition on a gap or a size, such as ">=8@500"; without a relation it means equal, and
// without "@" it is required.
struct Predicate {
    LayoutRelation relation = LayoutRelation::Equal;
    std::optional<double> constant;
    std::shared_ptr<View> view; // the object is another view (view predicates only)
    LayoutPriority priority = kLayoutPriorityRequired;
};

struct Connection {
    bool standard = false; // "-": the system spacing
    std::vector<Predicate> predicates; // empty and not standard: flush
};

// One bracketed view; the parser refuses a name mapped to null, so `view` is set in every parsed
// term.
struct ViewTerm {
    std::shared_ptr<View> view;
    std::vector<Predicate> predicates;
};

// Refers to the format and both maps without copying them, so it must not outlive the arguments it
// was made from.
class Parser {
public:
    Parser(std::string_view format, const LayoutConstraint::MetricMap& metrics, const LayoutConstraint::ViewMap& views)
        : m_format(format), m_metrics(metrics), m_views(views)
    {
    }

    fnd::Result<std::vector<std::shared_ptr<LayoutConstraint>>> run(unsigned options);

private:
    fnd::Error error(const std::string& reason, size_t at) const
    {
        // The caret goes on its own line under the format, so `at` spaces put it below the
        // character at that index; the clamp keeps it at most one past the end.
        std::string caret(std::min(at, m_format.size()), ' ');
        return fnd::Error::withDescription(VisualFormat::kErrorDomain, VisualFormat::kParseError,
            "Unable to parse constraint format: \n" + reason + " \n" + std::string(m_format) + " \n" + caret + "^");
    }
    void skipSpaces()
    {
        while (m_pos < m_format.size() && m_format[m_pos] == ' ')
            ++m_pos;
    }
    // Skips spaces even when it answers false, so a failed accept() leaves m_pos on the offending
    // character, where the error's caret should point.
    bool peek(char c)
    {
        skipSpaces();
        return m_pos < m_format.size() && m_format[m_pos] == c;
    }
    bool accept(char c)
    {
        if (!peek(c))
            return false;
        ++m_pos;
        return true;
    }
    bool atEnd()
    {
        skipSpaces();
        return m_pos >= m_format.size();
    }
    std::optional<std::string> name();
    std::optional<double> number(bool allowSign);
    std::optional<fnd::Error> predicate(Predicate& out, bool allowViews);
    std::optional<fnd::Error> predicateList(std::vector<Predicate>& out, bool allowViews);
    std::optional<fnd::Error> connection(Connection& out);
    std::optional<fnd::Error> viewTerm(ViewTerm& out);

    std::string_view m_format;
    const LayoutConstraint::MetricMap& m_metrics;
    const LayoutConstraint::ViewMap& m_views;
    // Never exceeds the format's size; the substr(m_pos, 2) lookaheads rely on this, since substr
    // throws for a start beyond the end.
    size_t m_pos = 0;
};

std::optional<std::string> Parser::name()
{
    skipSpaces();
    size_t start = m_pos;
    // A name can't start with a digit, so callers can try number() first without cutting into one.
    // The casts matter because isalpha and isalnum are undefined for negative char values.
    if (m_pos < m_format.size() && (std::isalpha(static_cast<unsigned char>(m_format[m_pos])) || m_format[m_pos] == '_')) {
        while (m_pos < m_format.size() && (std::isalnum(static_cast<unsigned char>(m_format[m_pos])) || m_format[m_pos] == '_'))
            ++m_pos;
        return std::string(m_format.substr(start, m_pos - start));
    }
    return std::nullopt;
}

std::optional<double> Parser::number(bool allowSign)
{
    skipSpaces();
    size_t start = m_pos;
    if (allowSign && m_pos < m_format.size() && (m_format[m_pos] == '-' || m_format[m_pos] == '+'))
        ++m_pos;
    size_t digits = m_pos;
    while (m_pos < m_format.size() && (std::isdigit(static_cast<unsigned char>(m_format[m_pos])) || m_format[m_pos] == '.'))
        ++m_pos;
    if (m_pos == digits) {
        m_pos = start;
        return std::nullopt;
    }
    std::string text(m_format.substr(start, m_pos - start));
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    // The scan takes any run of digits and dots, so strtod must use all of it: for "1.2.3" it
    // stops after "1.2", and the whole text is refused with the cursor put back.
    if (end != text.c_str() + text.size()) {
        m_pos = start;
        return std::nullopt;
    }
    return value;
}

std::optional<fnd::Error> Parser::predicate(Predicate& out, bool allowViews)
{
    skipSpaces();
    if (m_format.substr(m_pos, 2) == "==") {
        out.relation = LayoutRelation::Equal;
        m_pos += 2;
    } else if (m_format.substr(m_pos, 2) == "<=") {
        out.relation = LayoutRelation::LessThanOrEqual;
        m_pos += 2;
    } else if (m_format.substr(m_pos, 2) == ">=") {
        out.relation = LayoutRelation::GreaterThanOrEqual;
        m_pos += 2;
    }
    size_t at = m_pos;
    if (auto value = number(/*allowSign=*/true)) {
        out.constant = *value;
    } else if (auto identifier = name()) {
        // A metric wins when both maps hold the name. Views count only where allowViews is set, so
        // a view name in a gap is an error.
        if (auto metric = m_metrics.find(*identifier); metric != m_metrics.end()) {
            out.constant = metric->second;
        } else if (auto view = m_views.find(*identifier); allowViews && view != m_views.end()) {
            out.view = view->second;
            out.constant = 0;
        } else {
            return error(*identifier + " is not a key in the " + (allowViews ? "views or metrics" : "metrics") + " dictionary.", at);
        }
    } else {
        return error("Expected a number, metric or view name", at);
    }
    if (accept('@')) {
        size_t priorityAt = m_pos;
        // Takes no sign, so "@-5" fails as a missing priority rather than by the range check
        // below.
        std::optional<double> priority = number(/*allowSign=*/false);
        if (!priority) {
            if (auto identifier = name()) {
                auto metric = m_metrics.find(*identifier);
                if (metric == m_metrics.end())
                    return error(*identifier + " is not a key in the metrics dictionary.", priorityAt);
                priority = metric->second;
            }
        }
        if (!priority)
            return error("Expected a priority", priorityAt);
        if (*priority < 1 || *priority > 1000)
            return error("A priority must be between 1 and 1000", priorityAt);
        out.priority = static_cast<LayoutPriority>(*priority);
    }
    return std::nullopt;
}

std::optional<fnd::Error> Parser::predicateList(std::vector<Predicate>& out, bool allowViews)
{
    // Without a parenthesis exactly one bare value is read, with no relation, priority or sign; in
    // "-8-" the dash after the value is left for connection() to close the gap.
    if (!accept('(')) {
        // A simple predicate: a number or a metric.
        Predicate p;
        size_t at = m_pos;
        if (auto value = number(/*allowSign=*/false)) {
            p.constant = *value;
        } else if (auto identifier = name()) {
            auto metric = m_metrics.find(*identifier);
            if (metric == m_metrics.end())
                return error(*identifier + " is not a key in the metrics dictionary.", at);
            p.constant = metric->second;
        } else {
            return error("Expected a number or metric name", at);
        }
        out.push_back(p);
        return std::nullopt;
    }
    // Reads at least one predicate, so "()" is an error and an empty list can only mean that none
    // was written.
    do {
        Predicate p;
        if (auto failure = predicate(p, allowViews))
            return failure;
        out.push_back(std::move(p));
    } while (accept(','));
    if (!accept(')'))
        return error("Expected ')'", m_pos);
    return std::nullopt;
}

std::optional<fnd::Error> Parser::connection(Connection& out)
{
    // No dash means flush, a dash straight before '[' or '|' means the standard gap, and otherwise
    // a value must stand between two dashes: for "-8-" the first dash is taken, 8 becomes the
    // predicate and the second dash is required.
    if (!accept('-'))
        return std::nullopt; // flush
    if (peek('[') || peek('|')) {
        out.standard = true;
        return std::nullopt;
    }
    if (auto failure = predicateList(out.predicates, /*allowViews=*/false))
        return failure;
    if (!accept('-'))
        return error("Expected '-' after a spacing", m_pos);
    return std::nullopt;
}

std::optional<fnd::Error> Parser::viewTerm(ViewTerm& out)
{
    size_t at = m_pos;
    if (!accept('['))
        return error("Expected '['", m_pos);
    size_t nameAt = m_pos;
    auto identifier = name();
    if (!identifier)
        return error("Expected a view name", nameAt);
    auto view = m_views.find(*identifier);
    if (view == m_views.end() || !view->second)
        return error(*identifier + " is not a key in the views dictionary.", nameAt);
    out.view = view->second;
    if (peek('(')) {
        if (auto failure = predicateList(out.predicates, /*allowViews=*/true))
            return failure;
    }
    if (!accept(']'))
        return error("Expected ']'", m_pos);
    (void)at;
    return std::nullopt;
}

fnd::Result<std::vector<std::shared_ptr<LayoutConstraint>>> Parser::run(unsigned options)
{
    bool vertical = false;
    skipSpaces();
    if (m_format.substr(m_pos, 2) == "H:" || m_format.substr(m_pos, 2) == "V:") {
        vertical = m_format[m_pos] == 'V';
        m_pos += 2;
    }
    LayoutAttribute leading = vertical ? LayoutAttribute::Top : LayoutAttribute::Leading;
    LayoutAttribute trailing = vertical ? LayoutAttribute::Bottom : LayoutAttribute::Trailing;
    LayoutAttribute size = vertical ? LayoutAttribute::Height : LayoutAttribute::Width;
    // Left and Right stay put when the reading direction flips, unlike Leading and Trailing; a
    // vertical line has no such choice.
    if (!vertical && (options & LayoutFormatDirectionMask) == LayoutFormatDirectionLeftToRight) {
        leading = LayoutAttribute::Left;
        trailing = LayoutAttribute::Right;
    }

    bool leadingSuperview = accept('|');
    Connection leadingConnection;
    if (leadingSuperview) {
        if (auto failure = connection(leadingConnection))
            return *failure;
    }
    std::vector<ViewTerm> terms;
    std::vector<Connection> connections;
    bool trailingSuperview = false;
    Connection trailingConnection;
    // Each pass reads one view, then either ends the loop or stores the gap after it, so n views
    // leave with n - 1 connections. The gap before a closing '|' is kept apart in
    // trailingConnection.
    while (true) {
        ViewTerm term;
        if (auto failure = viewTerm(term))
            return *failure;
        terms.push_back(std::move(term));
        if (atEnd())
            break;
        Connection next;
        if (auto failure = connection(next))
            return *failure;
        if (accept('|')) {
            trailingSuperview = true;
            trailingConnection = std::move(next);
            if (!atEnd())
                return error("Unexpected text after the closing '|'", m_pos);
            break;
        }
        // Reached by "[a]-8-", whose gap is complete but leads nowhere; "[a]-" has already failed
        // inside connection().
        if (atEnd())
            return error("Expected a view after the spacing", m_pos);
        connections.push_back(std::move(next));
    }

    std::vector<std::shared_ptr<LayoutConstraint>> result;
    auto add = [&](const std::shared_ptr<View>& a, LayoutAttribute aa, LayoutRelation r, const std::shared_ptr<View>& b,
                   LayoutAttribute ba, double constant, LayoutPriority priority) {
        auto c = LayoutConstraint::constraintWithItem(a, aa, r, b, ba, 1, constant);
        c->setPriority(priority);
        result.push_back(std::move(c));
    };
    // later.leading (relation) earlier.trailing + gap, for each predicate of the connection.
    auto connect = [&](const std::shared_ptr<View>& later, LayoutAttribute laterAttribute,
                       const std::shared_ptr<View>& earlier, LayoutAttribute earlierAttribute,
                       const Connection& c, double standard) {
        // No predicates gives one required equality, with the standard gap or 0. Otherwise each
        // predicate makes its own constraint: "-(>=8,<=20@500)-" yields a required minimum of 8
        // and a maximum of 20 at priority 500.
        if (c.predicates.empty()) {
            add(later, laterAttribute, LayoutRelation::Equal, earlier, earlierAttribute, c.standard ? standard : 0,
                kLayoutPriorityRequired);
            return;
        }
        for (const auto& p : c.predicates)
            add(later, laterAttribute, p.relation, earlier, earlierAttribute, p.constant.value_or(0), p.priority);
    };

    std::shared_ptr<View> superview;
    if (leadingSuperview || trailingSuperview) {
        // The list can't be empty here, as the loop stores a view before it can break. Both ends
        // bind to the first view's superview, whichever bar was written.
        superview = terms.front().view->superview();
        if (!superview)
            return error("Unable to interpret '|' character, because the related view doesn't have a superview", 0);
    }

    // For "|-[a(>=50)]-8-[b]|" this adds, in order: a.leading = superview.leading +
    // kSuperviewSpacing, a.width >= 50, b.leading = a.trailing + 8, and superview.trailing =
    // b.trailing + 0.
    for (size_t i = 0; i < terms.size(); ++i) {
        const auto& term = terms[i];
        if (i == 0 && leadingSuperview)
            connect(term.view, leading, superview, leading, leadingConnection, VisualFormat::kSuperviewSpacing);
        for (const auto& p : term.predicates) {
            // A view predicate ties two sizes, so "[a(==b)]" gives equal widths, or equal heights
            // after "V:"; a plain number needs no second item.
            if (p.view)
                add(term.view, size, p.relation, p.view, size, 0, p.priority);
            else
                add(term.view, size, p.relation, nullptr, LayoutAttribute::NotAnAttribute, p.constant.value_or(0), p.priority);
        }
        if (i + 1 < terms.size())
            connect(terms[i + 1].view, leading, term.view, trailing, connections[i], VisualFormat::kStandardSpacing);
        // The superview is passed as the later item, so a positive gap puts the view's trailing
        // edge inside it rather than beyond.
        if (i + 1 == terms.size() && trailingSuperview)
            connect(superview, trailing, term.view, trailing, trailingConnection, VisualFormat::kSuperviewSpacing);
    }

    // Alignment across the line, between consecutive views.
    struct Alignment {
        unsigned flag;
        LayoutAttribute attribute;
        // True for attributes that are positions along x, which line up views stacked vertically.
        bool horizontalEdge;
    };
    constexpr Alignment alignments[] = {
        { LayoutFormatAlignAllLeft, LayoutAttribute::Left, true },
        { LayoutFormatAlignAllRight, LayoutAttribute::Right, true },
        { LayoutFormatAlignAllLeading, LayoutAttribute::Leading, true },
        { LayoutFormatAlignAllTrailing, LayoutAttribute::Trailing, true },
        { LayoutFormatAlignAllCenterX, LayoutAttribute::CenterX, true },
        { LayoutFormatAlignAllTop, LayoutAttribute::Top, false },
        { LayoutFormatAlignAllBottom, LayoutAttribute::Bottom, false },
        { LayoutFormatAlignAllCenterY, LayoutAttribute::CenterY, false },
        { LayoutFormatAlignAllLastBaseline, LayoutAttribute::LastBaseline, false },
    };
    for (const auto& a : alignments) {
        if (!(options & a.flag))
            continue;
        // Alignment must run across the layout: LayoutFormatAlignAllLeft passes for "V:" (true
        // against true) and fails for "H:" (true against false). The error drops the constraints
        // already built.
        if (a.horizontalEdge != vertical)
            return error(std::string("Options mask required views to be aligned on a ")
                    + (vertical ? "vertical" : "horizontal") + " edge, which is not allowed for layout that is also "
                    + (vertical ? "vertical." : "horizontal."),
                0);
        // Chains neighbours, so three views give two equalities and a single view none; the
        // superview takes no part.
        for (size_t i = 0; i + 1 < terms.size(); ++i)
            add(terms[i].view, a.attribute, LayoutRelation::Equal, terms[i + 1].view, a.attribute, 0, kLayoutPriorityRequired);
    }
    return result;
}

} // namespace

fnd::Result<std::vector<std::shared_ptr<LayoutConstraint>>> VisualFormat::constraints(std::string_view format,
    unsigned options, const LayoutConstraint::MetricMap& metrics, const LayoutConstraint::ViewMap& views)
{
    // run() does not reset the cursor, so each call gets its own parser.
    return Parser(format, metrics, views).run(options);
}

} // namespace ui
