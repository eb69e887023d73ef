/*
 * Solves weighted linear constraints with an incremental simplex method. Each constraint becomes a
 * tableau row in which one basic symbol equals a constant plus multiples of nonbasic symbols,
 * which count as 0, so the solution is read straight from the row constants. Adding or removing a
 * constraint pivots the tableau and then minimises an objective made of the weighted errors of the
 * optional constraints; changing a constant shifts row constants only and repairs feasibility with
 * the dual simplex. A basic symbol must appear in no other row, and restricted symbols must stay
 * at or above 0. Variables receive their values in updateVariables(), which has to run after the
 * changes.
 */
#include "platform/ui/LayoutSolver.h"

#include "platform/foundation/Log.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace ui {

namespace {

// Magnitudes below this count as zero: rows drop cells that cancel to less, and a row of dummies
// may be off by this much before it is taken for a contradiction.
constexpr double kEpsilon = 1.0e-8;

bool nearZero(double value) { return std::fabs(value) < kEpsilon; }

} // namespace

// --- Expressions and constraints ---------------------------------------------------------------

double LayoutSolver::Expression::value() const
{
    // Uses the values last written into the variables by updateVariables(); currentValue() reads
    // the tableau instead.
    double result = constant;
    for (const auto& term : terms)
        result += term.coefficient * term.variable.value();
    return result;
}

LayoutSolver::Expression operator+(const LayoutSolver::Expression& a, const LayoutSolver::Expression& b)
{
    // A variable named by both operands keeps two terms here; createRow() adds them up when it
    // builds the row.
    LayoutSolver::Expression result = a;
    result.terms.insert(result.terms.end(), b.terms.begin(), b.terms.end());
    result.constant += b.constant;
    return result;
}

LayoutSolver::Expression operator*(const LayoutSolver::Expression& e, double factor)
{
    LayoutSolver::Expression result = e;
    for (auto& term : result.terms)
        term.coefficient *= factor;
    result.constant *= factor;
    return result;
}

LayoutSolver::Expression operator-(const LayoutSolver::Expression& a, const LayoutSolver::Expression& b)
{
    return a + b * -1;
}

// The weight is the cost of each unit of violation, so priorities compete by sum and not in strict
// order: 1 point off at 750 costs 100000, as much as about 2150 points off at 250.
double LayoutSolver::weightForPriority(double priority)
{
    // 250 -> ~46, 750 -> 1e5, 999 -> ~4.6e6: far enough apart for the usual competitions, small
    // enough that the objective keeps its precision next to the solver's epsilon.
    double p = std::clamp(priority, 1.0, 999.0);
    return std::pow(10.0, p / 150.0);
}

// Copies of a constraint share one Data block, so a constant changed by setConstant() shows in
// every copy, and identity lookups work from any of them.
LayoutSolver::Constraint::Constraint(Expression expression, Relation relation, double strength)
    : m_data(std::make_shared<Data>(Data { std::move(expression), relation, std::clamp(strength, 1.0, kRequired) }))
{
}

// Both sides are folded into one expression compared with 0: width <= 100 is kept as width - 100
// <= 0, which is why constants carry the opposite sign of the right-hand side.
LayoutSolver::Constraint LayoutSolver::Constraint::make(const Expression& lhs, Relation relation,
    const Expression& rhs, double strength)
{
    return Constraint(lhs - rhs, relation, strength);
}

// Prints the folded form: terms {1, w} with constant -100 and a required <= give "w - 100 <= 0
// (required)".
std::string LayoutSolver::Constraint::description() const
{
    if (!m_data)
        return "(null constraint)";
    std::ostringstream out;
    bool first = true;
    for (const auto& term : m_data->expression.terms) {
        double c = term.coefficient;
        if (!first)
            out << (c < 0 ? " - " : " + ");
        else if (c < 0)
            out << "-";
        if (std::fabs(c) != 1)
            out << std::fabs(c) << "*";
        out << (term.variable.name().empty() ? "?" : term.variable.name());
        first = false;
    }
    // With no terms the constant is printed even when it is 0, so the left side is never blank.
    double k = m_data->expression.constant;
    if (k != 0 || first)
        out << (first ? "" : (k < 0 ? " - " : " + ")) << (first ? k : std::fabs(k));
    switch (m_data->relation) {
    case Relation::LessThanOrEqual:
        out << " <= 0";
        break;
    case Relation::Equal:
        out << " == 0";
        break;
    case Relation::GreaterThanOrEqual:
        out << " >= 0";
        break;
    }
    if (isRequired())
        out << " (required)";
    else
        out << " (priority " << m_data->strength << ")";
    return out.str();
}

// --- Rows --------------------------------------------------------------------------------------

std::vector<std::pair<LayoutSolver::Symbol, double>>::iterator LayoutSolver::Row::find(Symbol s)
{
    auto it = std::lower_bound(m_cells.begin(), m_cells.end(), s,
        [](const auto& cell, Symbol key) { return cell.first < key; });
    return it != m_cells.end() && it->first == s ? it : m_cells.end();
}

std::vector<std::pair<LayoutSolver::Symbol, double>>::const_iterator LayoutSolver::Row::find(Symbol s) const
{
    // Most rows hold a given symbol nowhere near their range: answered without a search.
    if (m_cells.empty() || s < m_cells.front().first || m_cells.back().first < s)
        return m_cells.end();
    auto it = std::lower_bound(m_cells.begin(), m_cells.end(), s,
        [](const auto& cell, Symbol key) { return cell.first < key; });
    return it != m_cells.end() && it->first == s ? it : m_cells.end();
}

double LayoutSolver::Row::coefficientFor(Symbol s) const
{
    auto it = find(s);
    return it == m_cells.end() ? 0.0 : it->second;
}

// Adds to an existing cell instead of replacing it. A cell that cancels out is erased, so a symbol
// that is present has a coefficient that matters and can be divided by.
void LayoutSolver::Row::insert(Symbol s, double coefficient)
{
    auto it = std::lower_bound(m_cells.begin(), m_cells.end(), s,
        [](const auto& cell, Symbol key) { return cell.first < key; });
    if (it != m_cells.end() && it->first == s) {
        it->second += coefficient;
        if (nearZero(it->second))
            m_cells.erase(it);
        return;
    }
    if (!nearZero(coefficient))
        m_cells.insert(it, { s, coefficient });
}

// Adds `other` times `coefficient`, constant included, in one linear pass rather than one search
// and shift per cell.
void LayoutSolver::Row::insert(const Row& other, double coefficient)
{
    m_constant += other.m_constant * coefficient;
    // Both cell lists are sorted: merge them.
    std::vector<std::pair<Symbol, double>> merged;
    merged.reserve(m_cells.size() + other.m_cells.size());
    auto a = m_cells.begin();
    auto b = other.m_cells.begin();
    while (a != m_cells.end() || b != other.m_cells.end()) {
        if (b == other.m_cells.end() || (a != m_cells.end() && a->first < b->first)) {
            merged.push_back(*a++);
        } else if (a == m_cells.end() || b->first < a->first) {
            double c = b->second * coefficient;
            if (!nearZero(c))
                merged.emplace_back(b->first, c);
            ++b;
        } else {
            double c = a->second + b->second * coefficient;
            if (!nearZero(c))
                merged.emplace_back(a->first, c);
            ++a;
            ++b;
        }
    }
    m_cells = std::move(merged);
}

void LayoutSolver::Row::remove(Symbol s)
{
    auto it = find(s);
    if (it != m_cells.end())
        m_cells.erase(it);
}

void LayoutSolver::Row::reverseSign()
{
    m_constant = -m_constant;
    for (auto& cell : m_cells)
        cell.second = -cell.second;
}

// Reads the row as 0 = constant + cells and solves it for `s`, which must be in the row because
// its coefficient is the divisor. For example 0 = 10 - 2s + 4t has factor 0.5 and becomes s = 5 +
// 2t.
void LayoutSolver::Row::solveFor(Symbol s)
{
    auto it = find(s);
    double factor = -1.0 / it->second;
    m_cells.erase(it);
    m_constant *= factor;
    for (auto& cell : m_cells)
        cell.second *= factor;
}

// The pivot step: the row means lhs = row, so adding -1 * lhs gives a row equal to 0, which is
// then solved for `rhs`. From a = 6 - 2b comes b = 3 - 0.5a.
void LayoutSolver::Row::solveFor(Symbol lhs, Symbol rhs)
{
    insert(lhs, -1.0);
    solveFor(rhs);
}

// Replaces `s` by the row that defines it. The result tells whether the row held `s`, so the
// caller checks only changed rows for a negative constant.
bool LayoutSolver::Row::substitute(Symbol s, const Row& row)
{
    auto it = find(s);
    if (it == m_cells.end())
        return false;
    // The coefficient is read before the erase, which invalidates the iterator.
    double coefficient = it->second;
    m_cells.erase(it);
    insert(row, coefficient);
    return true;
}

// --- The solver --------------------------------------------------------------------------------

LayoutSolver::LayoutSolver() = default;
LayoutSolver::~LayoutSolver() = default;

// Symbol numbers start again from 0, so everything indexed by or holding a symbol has to be
// emptied together with the counter.
void LayoutSolver::reset()
{
    ++m_changes;
    m_rows.clear();
    m_rowOf.clear();
    m_rowsHolding.clear();
    m_constraints.clear();
    m_variables.clear();
    m_variableList.clear();
    m_edits.clear();
    m_infeasibleRows.clear();
    m_objective = Row();
    m_artificial.reset();
    m_nextSymbolId = 0;
}

// Gives a variable its symbol on first use. Removing constraints does not take the symbol back; it
// lasts until reset(), and a variable that nothing holds any more simply reads 0.
LayoutSolver::Symbol LayoutSolver::symbolFor(const Variable& variable)
{
    auto it = m_variables.find(variable.identity());
    if (it != m_variables.end())
        return it->second.second;
    Symbol s = newSymbol(SymbolKind::External);
    m_variables.emplace(variable.identity(), std::make_pair(variable, s));
    m_variableList.emplace_back(variable, s);
    return s;
}

bool LayoutSolver::hasConstraint(const Constraint& constraint) const
{
    return !constraint.isNull() && m_constraints.count(constraint.identity()) > 0;
}

void LayoutSolver::logUnsatisfiable(const Constraint& constraint) const
{
    if (m_logsConflicts)
        fnd::logMessage("Unable to simultaneously satisfy constraints: dropping " + constraint.description());
}

LayoutSolver::AddResult LayoutSolver::addConstraint(const Constraint& constraint)
{
    // Counted before the early returns, so a changed count means that the solution may have moved,
    // not that it did.
    ++m_changes;
    if (constraint.isNull())
        throw std::invalid_argument("LayoutSolver::addConstraint: null constraint");
    if (hasConstraint(constraint))
        return AddResult::AlreadyPresent;

    Tag tag;
    // createRow() already substitutes the basic symbols, so the row speaks of nonbasic symbols
    // only and its constant is how far the present solution is from meeting the constraint.
    Row row = createRow(constraint, tag);
    Symbol subject = chooseSubject(row, tag);

    // Only dummies left: the constraint restates others. Fine when it agrees with them.
    if (!subject.isValid() && allDummies(row)) {
        // With a == 10 and b == a in force, adding b == 10 leaves constant 0 and is accepted as
        // redundant, while b == 12 leaves 2 and is refused.
        if (!nearZero(row.constant())) {
            logUnsatisfiable(constraint);
            return AddResult::Unsatisfiable;
        }
        // The dummy becomes basic at 0, so the redundant constraint still has a row by which it
        // can be removed or contradicted later.
        subject = tag.marker;
    }

    if (!subject.isValid()) {
        if (!addWithArtificialVariable(row)) {
            // The failed attempt pivoted for another objective and may have left the optimum of
            // the real one.
            optimize(m_objective);
            logUnsatisfiable(constraint);
            return AddResult::Unsatisfiable;
        }
    } else {
        // The subject is replaced in the other rows before its own row goes in, which keeps a
        // basic symbol out of all rows but its own.
        row.solveFor(subject);
        substitute(subject, row);
        insertRow(subject, std::move(row));
    }

    // The tag is the only way back from a constraint to its symbols; removal and constant changes
    // start from it.
    m_constraints.emplace(constraint.identity(), std::make_pair(constraint, tag));
    optimize(m_objective);
    return AddResult::Added;
}

// Turns the constraint into an equation equal to 0 by adding symbols of its own. An inequality
// gets a slack, an optional constraint also gets errors that cost its weight in the objective, and
// a required equality gets a dummy, which must stay 0 and serves only as a marker.
LayoutSolver::Row LayoutSolver::createRow(const Constraint& constraint, Tag& tag)
{
    const Expression& expression = constraint.expression();
    Row row(expression.constant);
    for (const auto& term : expression.terms) {
        if (nearZero(term.coefficient))
            continue;
        Symbol s = symbolFor(term.variable);
        // A basic variable is replaced by its row, since basic symbols may not appear inside other
        // rows.
        auto basic = m_rows.find(s);
        if (basic != m_rows.end())
            row.insert(basic->second, term.coefficient);
        else
            row.insert(s, term.coefficient);
    }

    double weight = weightForPriority(constraint.strength());
    switch (constraint.relation()) {
    case Relation::LessThanOrEqual:
    case Relation::GreaterThanOrEqual: {
        // The slack is never negative, so expression + slack = 0 means expression <= 0, and
        // expression - slack = 0 means expression >= 0.
        double coefficient = constraint.relation() == Relation::LessThanOrEqual ? 1.0 : -1.0;
        Symbol slack = newSymbol(SymbolKind::Slack);
        tag.marker = slack;
        tag.markerCoefficient = coefficient;
        row.insert(slack, coefficient);
        if (!constraint.isRequired()) {
            Symbol error = newSymbol(SymbolKind::Error);
            tag.other = error;
            // The error works against the slack and lets the constraint be violated at a price:
            // width - 100 + slack - error = 0 allows width 130 with error 30.
            row.insert(error, -coefficient);
            m_objective.insert(error, weight);
        }
        break;
    }
    case Relation::Equal:
        if (!constraint.isRequired()) {
            Symbol plus = newSymbol(SymbolKind::Error);
            Symbol minus = newSymbol(SymbolKind::Error);
            tag.marker = plus;
            // This records the marker's sign as it stands in the expression, before the row may be
            // reversed below; shiftMarkerConsistent() divides by it.
            tag.markerCoefficient = -1.0;
            tag.other = minus;
            row.insert(plus, -1.0);
            row.insert(minus, 1.0);
            m_objective.insert(plus, weight);
            m_objective.insert(minus, weight);
        } else {
            Symbol dummy = newSymbol(SymbolKind::Dummy);
            tag.marker = dummy;
            tag.markerCoefficient = 1.0;
            row.insert(dummy, 1.0);
        }
        break;
    }

    // A non-negative constant lets chooseSubject() judge by the sign of a coefficient alone
    // whether a symbol would start at a legal value.
    if (row.constant() < 0)
        row.reverseSign();
    return row;
}

// Picks a symbol that can become basic without breaking feasibility. An external variable may take
// any value, so it comes first; otherwise one of the constraint's own symbols serves if its
// coefficient is negative. With x at 40, x <= 100 gives 60 - slack and the slack starts at 60;
// with x at 130 it gives 30 + slack, the slack would be -30, and no subject is returned.
LayoutSolver::Symbol LayoutSolver::chooseSubject(const Row& row, const Tag& tag)
{
    for (const auto& [symbol, coefficient] : row.cells()) {
        if (symbol.isExternal())
            return symbol;
    }
    if (tag.marker.isPivotable() && row.coefficientFor(tag.marker) < 0)
        return tag.marker;
    if (tag.other.isPivotable() && row.coefficientFor(tag.other) < 0)
        return tag.other;
    return {};
}

bool LayoutSolver::allDummies(const Row& row)
{
    return std::all_of(row.cells().begin(), row.cells().end(),
        [](const auto& cell) { return cell.first.kind == SymbolKind::Dummy; });
}

LayoutSolver::Symbol LayoutSolver::anyPivotableSymbol(const Row& row)
{
    for (const auto& [symbol, coefficient] : row.cells()) {
        if (symbol.isPivotable())
            return symbol;
    }
    return {};
}

// Returns false when the row cannot be met together with the existing ones; the artificial symbol
// is gone from the tableau either way.
bool LayoutSolver::addWithArtificialVariable(Row& row)
{
    // Minimise an artificial variable standing for the row; the row is feasible when it reaches 0.
    Symbol art = newSymbol(SymbolKind::Slack);
    insertRow(art, row);
    // The artificial symbol equals the row, so the row itself is the objective to minimise. As a
    // member it is rewritten by substitute() during the pivots, along with the real objective.
    m_artificial = std::make_unique<Row>(row);
    optimize(*m_artificial);
    bool success = nearZero(m_artificial->constant());
    m_artificial.reset();

    auto it = m_rows.find(art);
    if (it != m_rows.end()) {
        // Still basic: dropping its row takes the new constraint out again, leaving the earlier
        // system (the pivots above kept it feasible).
        Row artRow = std::move(it->second);
        eraseRow(it);
        if (!success)
            return false;
        // Nothing is left in the row, so it restates the others and needs no row of its own.
        if (artRow.cells().empty())
            return true;
        Symbol entering = anyPivotableSymbol(artRow);
        if (!entering.isValid()) {
            auto other = std::find_if(artRow.cells().begin(), artRow.cells().end(),
                [](const auto& cell) { return cell.first.kind == SymbolKind::Dummy; });
            if (other == artRow.cells().end())
                return false;
            entering = other->first;
        }
        // The artificial symbol is basic at 0, so it can be exchanged for another symbol without
        // moving the solution.
        artRow.solveFor(art, entering);
        substitute(entering, artRow);
        insertRow(entering, std::move(artRow));
    }

    // The artificial symbol is nonbasic from here, which means 0, so its cells can be dropped. The
    // cached row lists go first because the cells of rows change.
    m_rowsHolding.clear();
    for (auto& [basic, r] : m_rows)
        r.remove(art);
    m_objective.remove(art);
    return success;
}

// Applies a new definition of `s` to the whole tableau and to the objectives. Restricted rows that
// turn negative are queued for dualOptimize(); external ones may be negative.
void LayoutSolver::substitute(Symbol s, const Row& row)
{
    m_rowsHolding.clear();
    for (auto& [basic, r] : m_rows) {
        if (r.substitute(s, row) && basic.isRestricted() && r.constant() < 0)
            m_infeasibleRows.push_back(basic);
    }
    m_objective.substitute(s, row);
    if (m_artificial)
        m_artificial->substitute(s, row);
}

LayoutSolver::Symbol LayoutSolver::enteringSymbol(const Row& objective) const
{
    // The lowest-numbered improving symbol (Bland's rule: no cycling).
    for (const auto& [symbol, coefficient] : objective.cells()) {
        // A negative coefficient means that raising the symbol from 0 lowers the objective.
        // Dummies are passed over because they must stay 0.
        if (symbol.kind != SymbolKind::Dummy && coefficient < 0)
            return symbol;
    }
    return {};
}

// Finds the restricted row that first reaches 0 as `entering` grows. With s = 10 - 2e and t = 6 -
// 3e the limits are 5 and 2, so t leaves; choosing s would drive t to -9.
std::map<LayoutSolver::Symbol, LayoutSolver::Row>::iterator LayoutSolver::leavingRow(Symbol entering)
{
    double best = std::numeric_limits<double>::max();
    auto found = m_rows.end();
    for (auto it = m_rows.begin(); it != m_rows.end(); ++it) {
        if (it->first.isExternal())
            continue;
        double c = it->second.coefficientFor(entering);
        if (c < 0) {
            double ratio = -it->second.constant() / c;
            if (ratio < best) {
                best = ratio;
                found = it;
            }
        }
    }
    return found;
}

// Primal simplex. `objective` has to be m_objective or *m_artificial, because those are the two
// that substitute() rewrites; with another row the loop would see no progress.
bool LayoutSolver::optimize(Row& objective)
{
    while (true) {
        Symbol entering = enteringSymbol(objective);
        if (!entering.isValid())
            return true;
        auto it = leavingRow(entering);
        if (it == m_rows.end()) {
            // Cannot happen with an objective made of error terms (bounded below by 0).
            fnd::logMessage("LayoutSolver: the objective is unbounded; keeping the last solution");
            return false;
        }
        Symbol leaving = it->first;
        // The row is moved out and erased before the substitution, so it is not substituted into
        // itself.
        Row row = std::move(it->second);
        eraseRow(it);
        row.solveFor(leaving, entering);
        substitute(entering, row);
        insertRow(entering, std::move(row));
    }
}

// Chooses the symbol that repairs a negative row while keeping the objective's coefficients
// non-negative. For s = -4 + 2a + b and objective 6a + 5b the ratios are 3 and 5, so a enters and
// the objective becomes 12 + 3s + 2b.
LayoutSolver::Symbol LayoutSolver::dualEnteringSymbol(const Row& row) const
{
    double best = std::numeric_limits<double>::max();
    Symbol entering;
    for (const auto& [symbol, coefficient] : row.cells()) {
        if (coefficient > 0 && symbol.kind != SymbolKind::Dummy) {
            double ratio = m_objective.coefficientFor(symbol) / coefficient;
            if (ratio < best) {
                best = ratio;
                entering = symbol;
            }
        }
    }
    return entering;
}

// Dual simplex: the objective is already optimal and only negative rows need repair. Returns
// false, with the conflict noted, when a row cannot be repaired.
bool LayoutSolver::dualOptimize()
{
    while (!m_infeasibleRows.empty()) {
        Symbol leaving = m_infeasibleRows.back();
        m_infeasibleRows.pop_back();
        auto it = m_rows.find(leaving);
        // Queued rows can be out of date: an earlier pivot may have removed the row or made it
        // feasible again.
        if (it == m_rows.end() || it->second.constant() >= -kEpsilon)
            continue;
        Symbol entering = dualEnteringSymbol(it->second);
        // A negative constant with no positive coefficient, as in s = -4 - a, stays negative for
        // every legal value, so the constraints in this row contradict each other.
        if (!entering.isValid()) {
            noteConflict(leaving, it->second);
            m_infeasibleRows.clear();
            return false;
        }
        Row row = std::move(it->second);
        eraseRow(it);
        row.solveFor(leaving, entering);
        substitute(entering, row);
        insertRow(entering, std::move(row));
    }
    return true;
}

// Chooses the row to solve for a nonbasic marker that is being removed. Restricted rows come
// first, by smallest ratio, and an external row is the last resort because its variable loses its
// row and falls to 0.
std::map<LayoutSolver::Symbol, LayoutSolver::Row>::iterator LayoutSolver::markerLeavingRow(Symbol marker)
{
    double r1 = std::numeric_limits<double>::max();
    double r2 = r1;
    auto first = m_rows.end();
    auto second = m_rows.end();
    auto third = m_rows.end();
    for (auto it = m_rows.begin(); it != m_rows.end(); ++it) {
        double c = it->second.coefficientFor(marker);
        if (c == 0)
            continue;
        if (it->first.isExternal()) {
            third = it;
        } else if (c < 0) {
            double r = -it->second.constant() / c;
            if (r < r1) {
                r1 = r;
                first = it;
            }
        } else {
            double r = it->second.constant() / c;
            if (r < r2) {
                r2 = r;
                second = it;
            }
        }
    }
    if (first != m_rows.end())
        return first;
    if (second != m_rows.end())
        return second;
    return third;
}

// Takes an error's cost out of the objective. If the error is basic, the objective holds it in the
// form of its row, so the weighted row is subtracted instead of one cell.
void LayoutSolver::removeMarkerEffects(Symbol marker, double strength)
{
    double weight = weightForPriority(strength);
    auto it = m_rows.find(marker);
    if (it != m_rows.end())
        m_objective.insert(it->second, -weight);
    else
        m_objective.insert(marker, -weight);
}

bool LayoutSolver::removeConstraint(const Constraint& constraint)
{
    ++m_changes;
    if (constraint.isNull())
        return false;
    auto found = m_constraints.find(constraint.identity());
    if (found == m_constraints.end())
        return false;
    Tag tag = found->second.second;
    m_constraints.erase(found);

    // The costs have to go while the error rows are still in place, since removeMarkerEffects()
    // looks them up.
    if (tag.marker.kind == SymbolKind::Error)
        removeMarkerEffects(tag.marker, constraint.strength());
    if (tag.other.kind == SymbolKind::Error)
        removeMarkerEffects(tag.other, constraint.strength());

    // A basic marker appears in its own row alone, so erasing that row removes the constraint.
    auto it = m_rows.find(tag.marker);
    if (it != m_rows.end()) {
        eraseRow(it);
    } else {
        it = markerLeavingRow(tag.marker);
        if (it != m_rows.end()) {
            Symbol leaving = it->first;
            Row row = std::move(it->second);
            eraseRow(it);
            // The marker is made basic but its row is not inserted, which drops the equation. If x
            // == 50 was all that held x, x has no row afterwards and reads 0.
            row.solveFor(leaving, tag.marker);
            substitute(tag.marker, row);
        }
        // Else the marker vanished from the tableau (the constraint was implied by others):
        // nothing holds it any more.
    }
    // The remaining optional constraints may now come closer to their wishes.
    optimize(m_objective);
    return true;
}

// Changes constants and no coefficients, so the objective stays optimal and only feasibility can
// be lost. False means that a dummy would have to leave 0. All rows are shifted even then, so a
// call with -delta undoes the whole shift.
bool LayoutSolver::shiftMarkerConsistent(const Tag& tag, double delta)
{
    // A constant moved by `delta` is the marker moved by -delta / markerCoefficient.
    double shift = delta / tag.markerCoefficient;
    bool consistent = true;
    auto basic = m_rows.find(tag.marker);
    if (basic != m_rows.end()) {
        double c = basic->second.add(-shift);
        if (tag.marker.kind == SymbolKind::Dummy && !nearZero(c)) {
            consistent = false;
            noteConflict(tag.marker, basic->second);
        } else if (c < 0)
            m_infeasibleRows.push_back(tag.marker);
        return consistent;
    }
    for (auto& [symbol, row] : rowsHolding(tag.marker)) {
        double a = row->coefficientFor(tag.marker);
        // For w = 100 - slack from w <= 100, moving the constant from -100 to -120 gives delta -20
        // and shift -20, and w becomes 100 + (-1)(-20) = 120.
        double c = row->add(a * shift);
        if (symbol.kind == SymbolKind::Dummy && !nearZero(c)) {
            consistent = false;
            noteConflict(symbol, *row);
        } else if (symbol.isRestricted() && c < 0)
            m_infeasibleRows.push_back(symbol);
    }
    double a = m_objective.coefficientFor(tag.marker);
    if (a != 0)
        m_objective.add(a * shift);
    return consistent;
}

bool LayoutSolver::setConstant(const Constraint& constraint, double constant)
{
    ++m_changes;
    std::vector<Constraint> none;
    return setConstantBreaking(constraint, constant, {}, none);
}

// Moves the constant, removing other constraints one by one when they contradict it. True means
// that the value was kept; on false the constraint itself has been removed. Each further round has
// one constraint fewer, so the loop ends.
bool LayoutSolver::setConstantBreaking(const Constraint& constraint, double constant, const Breakable& breakable,
    std::vector<Constraint>& broken)
{
    ++m_changes;
    if (constraint.isNull())
        return false;
    while (true) {
        const auto found = m_constraints.find(constraint.identity());
        const double delta = constant - constraint.m_data->expression.constant;
        // A constraint that is not in the solver just stores the constant, so true does not imply
        // that it is in force.
        if (found == m_constraints.end() || delta == 0) {
            constraint.m_data->expression.constant = constant;
            return true;
        }
        const Tag tag = found->second.second;
        m_conflict.clear();
        if (shiftMarkerConsistent(tag, delta) && dualOptimize()) {
            constraint.m_data->expression.constant = constant;
            return true;
        }
        // Contradiction: back to the previous solution; then one of the others gives way, if any may.
        m_infeasibleRows.clear();
        shiftMarkerConsistent(tag, -delta);
        dualOptimize();
        // The noted conflict outlives the undoing above, because noteConflict() keeps the first
        // one until it is cleared.
        const Constraint other = breakable ? lastAddedInConflict(constraint, breakable) : Constraint();
        if (other.isNull())
            break;
        removeConstraint(other);
        logUnsatisfiable(other);
        broken.push_back(other);
    }
    constraint.m_data->expression.constant = constant;
    removeConstraint(constraint);
    logUnsatisfiable(constraint);
    return false;
}

// Like addConstraint(), but a required equality may push others out. It is first added with a
// constant that fits the present solution and then moved to the wanted one, so that
// setConstantBreaking() can find what stands in the way.
LayoutSolver::AddResult LayoutSolver::addConstraintBreaking(const Constraint& constraint, const Breakable& breakable,
    std::vector<Constraint>& broken)
{
    ++m_changes;
    // Quiet during the first try, since the constraint may still get in by making another give
    // way.
    const bool logs = std::exchange(m_logsConflicts, false);
    AddResult result = addConstraint(constraint);
    m_logsConflicts = logs;
    if (result != AddResult::Unsatisfiable)
        return result;
    if (!constraint.isRequired() || constraint.relation() != Relation::Equal) {
        logUnsatisfiable(constraint);
        return result;
    }
    // Where the solution stands now, the equality agrees with every other constraint.
    const double wanted = constraint.m_data->expression.constant;
    // For w - 80 == 0 while w is 100 the current value is 20, so the constant becomes -100 and the
    // constraint reads w == 100.
    constraint.m_data->expression.constant = wanted - currentValue(constraint.expression());
    if (addConstraint(constraint) == AddResult::Unsatisfiable) {
        constraint.m_data->expression.constant = wanted;
        return result;
    }
    return setConstantBreaking(constraint, wanted, breakable, broken) ? AddResult::Added : AddResult::Unsatisfiable;
}

// The markers found among the row's symbols identify the constraints that take part in the
// contradiction.
void LayoutSolver::noteConflict(Symbol basic, const Row& row)
{
    if (!m_conflict.empty())
        return;
    m_conflict.push_back(basic);
    for (const auto& [symbol, coefficient] : row.cells())
        m_conflict.push_back(symbol);
}

// Symbols are numbered as constraints are added, so the highest marker id belongs to the newest
// one. `breakable` is asked last, for required constraints in the conflict alone.
LayoutSolver::Constraint LayoutSolver::lastAddedInConflict(const Constraint& changed, const Breakable& breakable) const
{
    Constraint chosen;
    uint32_t newest = 0;
    for (const auto& [identity, entry] : m_constraints) {
        const auto& [constraint, tag] = entry;
        // A required constraint has one symbol of its own: its slack or dummy.
        if (constraint == changed || !constraint.isRequired() || tag.marker.id <= newest)
            continue;
        if (std::find(m_conflict.begin(), m_conflict.end(), tag.marker) != m_conflict.end() && breakable(constraint)) {
            newest = tag.marker.id;
            chosen = constraint;
        }
    }
    return chosen;
}

double LayoutSolver::currentValue(const Expression& expression) const
{
    double value = expression.constant;
    for (const auto& term : expression.terms) {
        const auto it = m_variables.find(term.variable.identity());
        if (it == m_variables.end())
            continue;
        const Symbol symbol = it->second.second;
        // A symbol without a row is nonbasic and counts as 0, as does a variable the solver has
        // not met.
        const Row* row = symbol.id < m_rowOf.size() ? m_rowOf[symbol.id] : nullptr;
        if (row)
            value += term.coefficient * row->constant();
    }
    return value;
}

void LayoutSolver::addEditVariable(const Variable& variable, double strength)
{
    ++m_changes;
    if (hasEditVariable(variable))
        return;
    // An edit variable is a wish, never a requirement.
    Constraint constraint(Expression(variable), Relation::Equal, std::min(strength, kRequired - 1));
    addConstraint(constraint);
    m_edits.emplace(variable.identity(), EditInfo { constraint, 0 });
}

void LayoutSolver::removeEditVariable(const Variable& variable)
{
    ++m_changes;
    auto it = m_edits.find(variable.identity());
    if (it == m_edits.end())
        return;
    removeConstraint(it->second.constraint);
    m_edits.erase(it);
}

bool LayoutSolver::hasEditVariable(const Variable& variable) const
{
    return m_edits.count(variable.identity()) > 0;
}

void LayoutSolver::suggestValue(const Variable& variable, double value)
{
    ++m_changes;
    auto it = m_edits.find(variable.identity());
    if (it == m_edits.end())
        throw std::logic_error("LayoutSolver::suggestValue: " + variable.name() + " is not an edit variable");
    it->second.value = value;
    // The constraint is kept as variable + constant == 0, so a wish for 120 is stored as -120.
    setConstant(it->second.constraint, -value);
}

// Caches the rows holding a marker, so repeated changes of one constant without a pivot skip the
// search. Whatever changes cells or the set of rows must clear the cache first; adding to row
// constants does not affect it.
const std::vector<std::pair<LayoutSolver::Symbol, LayoutSolver::Row*>>& LayoutSolver::rowsHolding(Symbol marker)
{
    auto [it, inserted] = m_rowsHolding.try_emplace(marker.id);
    if (inserted) {
        for (auto& [symbol, row] : m_rows) {
            if (row.coefficientFor(marker) != 0)
                it->second.emplace_back(symbol, &row);
        }
    }
    return it->second;
}

void LayoutSolver::insertRow(Symbol basic, Row row)
{
    m_rowsHolding.clear();
    auto [it, inserted] = m_rows.emplace(basic, std::move(row));
    if (m_rowOf.size() <= basic.id)
        m_rowOf.resize(basic.id + 1, nullptr);
    // A std::map keeps its nodes in place, so this pointer stays good until eraseRow() clears it.
    m_rowOf[basic.id] = &it->second;
}

void LayoutSolver::eraseRow(std::map<Symbol, Row>::iterator it)
{
    m_rowsHolding.clear();
    // The symbol's id is read through the iterator, so the index entry is cleared before the row
    // is erased.
    m_rowOf[it->first.id] = nullptr;
    m_rows.erase(it);
}

// Until this runs, the variables still show the previous solution.
void LayoutSolver::updateVariables()
{
    // Through the index of rows by symbol: no search of the tableau for each variable.
    for (auto& [variable, symbol] : m_variableList) {
        const Row* row = symbol.id < m_rowOf.size() ? m_rowOf[symbol.id] : nullptr;
        variable.setValue(row ? row->constant() : 0.0);
    }
}

} // namespace ui
