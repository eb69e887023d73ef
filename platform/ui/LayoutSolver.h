// An incremental linear-constraint solver in the Cassowary style: the engine under Auto Layout.
//
// Variables are shared handles with a name and the value of the last update. Constraints are
// linear expressions related to zero by =, <= or >=, each with a strength: required constraints
// must hold; optional ones (strengths from layout priorities 1-999) are met as well as their
// weights allow, a higher priority winning over a lower one. The solver keeps a simplex tableau
// between calls: adding or removing a constraint pivots from the current solution, and changing a
// constant (a constraint's own or an edit variable's suggested value) runs the dual simplex, so a
// small change costs a few pivots, not a new solve.
//
// A required constraint that contradicts the required ones already present is not added: the
// solver logs it and reports Unsatisfiable, so the earlier constraints win (unless it is added or
// changed as one that must win: then the others it contradicts give way). Values are read back
// with updateVariables().
//
// Not supported: non-linear terms; constraints sharing state between two solvers (a constraint
// handle may be in one solver at a time).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ui {

class LayoutSolver {
public:
    // A variable of the system. Copies share one variable; the value is the solver's last answer.
    class Variable {
    public:
        Variable() : Variable(std::string()) {}
        explicit Variable(std::string name) : m_data(std::make_shared<Data>(Data { std::move(name), 0 })) {}

        const std::string& name() const { return m_data->name; }
        double value() const { return m_data->value; }
        void setValue(double value) { m_data->value = value; }
        const void* identity() const { return m_data.get(); }
        bool operator==(const Variable& other) const { return m_data == other.m_data; }

    private:
        struct Data {
            std::string name;
            double value;
        };
        std::shared_ptr<Data> m_data;
    };

    struct Term {
        Variable variable;
        double coefficient = 1;
    };

    // constant + sum of coefficient x variable.
    struct Expression {
        std::vector<Term> terms;
        double constant = 0;

        Expression() = default;
        Expression(double c) : constant(c) {}
        Expression(const Variable& v) : terms { Term { v, 1 } } {}
        Expression(std::vector<Term> t, double c) : terms(std::move(t)), constant(c) {}
        double value() const;
    };

    enum class Relation { LessThanOrEqual, Equal, GreaterThanOrEqual };

    // The strength of a required constraint; anything lower is optional.
    static constexpr double kRequired = 1000;
    // Maps a layout priority (1-1000) to the weight of its errors in the objective. Weights grow
    // geometrically, so a 750 outweighs a thousand 250s, while neighbouring priorities still order.
    static double weightForPriority(double priority);

    // A constraint `expression relation 0`. A handle: copies name the same constraint.
    class Constraint {
    public:
        Constraint() = default;
        Constraint(Expression expression, Relation relation, double strength = kRequired);
        // lhs relation rhs
        static Constraint make(const Expression& lhs, Relation relation, const Expression& rhs,
            double strength = kRequired);

        bool isNull() const { return !m_data; }
        const Expression& expression() const { return m_data->expression; }
        Relation relation() const { return m_data->relation; }
        double strength() const { return m_data->strength; }
        bool isRequired() const { return m_data->strength >= kRequired; }
        const void* identity() const { return m_data.get(); }
        bool operator==(const Constraint& other) const { return m_data == other.m_data; }
        // A readable form for logs: "x + 10 == y (required)".
        std::string description() const;

    private:
        friend class LayoutSolver;
        struct Data {
            Expression expression;
            Relation relation;
            double strength;
        };
        std::shared_ptr<Data> m_data;
    };

    enum class AddResult { Added, AlreadyPresent, Unsatisfiable };

    LayoutSolver();
    ~LayoutSolver();
    LayoutSolver(const LayoutSolver&) = delete;
    LayoutSolver& operator=(const LayoutSolver&) = delete;

    AddResult addConstraint(const Constraint& constraint);
    // Whether a dropped constraint is logged (on unless a caller measures a tree that its own
    // engine already reports on).
    void setLogsConflicts(bool logs) { m_logsConflicts = logs; }
    // Removing a constraint that is not present does nothing. Returns whether it was present.
    bool removeConstraint(const Constraint& constraint);
    bool hasConstraint(const Constraint& constraint) const;
    size_t constraintCount() const { return m_constraints.size(); }

    // Changes the constant of a constraint in place (a layout constraint's `constant`), re-solving
    // incrementally. When the new value contradicts required constraints, the constraint is taken
    // out, the contradiction logged, and false returned; the constraint's expression keeps the new
    // constant either way.
    bool setConstant(const Constraint& constraint, double constant);

    // For constraints that must win a contradiction: the required constraints it runs through that
    // `breakable` accepts give way first, the one added last each time (taken out, logged and
    // appended to `broken`), until the change holds. Only when none is left is `constraint` itself
    // taken out, as setConstant does.
    using Breakable = std::function<bool(const Constraint&)>;
    bool setConstantBreaking(const Constraint& constraint, double constant, const Breakable& breakable,
        std::vector<Constraint>& broken);
    // addConstraint for such a constraint: a required equality that contradicts the others goes in
    // at the value its expression has now, then moves to its own constant as above.
    AddResult addConstraintBreaking(const Constraint& constraint, const Breakable& breakable, std::vector<Constraint>& broken);

    // Edit variables: a variable whose value is suggested from outside at an optional strength.
    void addEditVariable(const Variable& variable, double strength);
    void removeEditVariable(const Variable& variable);
    bool hasEditVariable(const Variable& variable) const;
    void suggestValue(const Variable& variable, double value);

    // Writes the current solution into every variable that takes part in a constraint.
    void updateVariables();
    // Counts the changes to the system (its constraints, their constants, the edit variables and
    // the values suggested for them): while it stays the same, so does the solution.
    uint64_t changeCount() const { return m_changes; }

    // Drops every constraint and edit variable.
    void reset();

private:
    enum class SymbolKind : uint8_t { Invalid, External, Slack, Error, Dummy };
    struct Symbol {
        uint32_t id = 0;
        SymbolKind kind = SymbolKind::Invalid;
        bool isValid() const { return kind != SymbolKind::Invalid; }
        bool isExternal() const { return kind == SymbolKind::External; }
        bool isPivotable() const { return kind == SymbolKind::Slack || kind == SymbolKind::Error; }
        bool isRestricted() const { return kind != SymbolKind::External; }
        bool operator==(const Symbol& other) const { return id == other.id; }
        bool operator<(const Symbol& other) const { return id < other.id; }
    };

    // One row of the tableau: basic = constant + sum(cells). Cells are sorted by symbol id.
    class Row {
    public:
        Row() = default;
        explicit Row(double constant) : m_constant(constant) {}
        double constant() const { return m_constant; }
        double add(double value) { return m_constant += value; }
        const std::vector<std::pair<Symbol, double>>& cells() const { return m_cells; }
        double coefficientFor(Symbol s) const;
        void insert(Symbol s, double coefficient);
        void insert(const Row& other, double coefficient);
        void remove(Symbol s);
        void reverseSign();
        // Rewrites `... + c*s ...` with s the subject: s = this / -c.
        void solveFor(Symbol s);
        // Moves from basic `lhs` to basic `rhs`.
        void solveFor(Symbol lhs, Symbol rhs);
        // Replaces s by `row` wherever it occurs. Returns whether it occurred.
        bool substitute(Symbol s, const Row& row);

    private:
        std::vector<std::pair<Symbol, double>>::iterator find(Symbol s);
        std::vector<std::pair<Symbol, double>>::const_iterator find(Symbol s) const;

        double m_constant = 0;
        std::vector<std::pair<Symbol, double>> m_cells;
    };

    struct Tag {
        Symbol marker;
        Symbol other;
        // The marker's coefficient in the row as written (before any sign reversal); a change of
        // the constant by d is the marker moving by -d / markerCoefficient.
        double markerCoefficient = 1;
    };
    struct EditInfo {
        Constraint constraint;
        double value = 0;
    };

    Symbol newSymbol(SymbolKind kind) { return Symbol { ++m_nextSymbolId, kind }; }
    Symbol symbolFor(const Variable& variable);
    Row createRow(const Constraint& constraint, Tag& tag);
    static Symbol chooseSubject(const Row& row, const Tag& tag);
    static bool allDummies(const Row& row);
    bool addWithArtificialVariable(Row& row);
    void substitute(Symbol s, const Row& row);
    bool optimize(Row& objective);
    bool dualOptimize();
    Symbol enteringSymbol(const Row& objective) const;
    Symbol dualEnteringSymbol(const Row& row) const;
    static Symbol anyPivotableSymbol(const Row& row);
    std::map<Symbol, Row>::iterator leavingRow(Symbol entering);
    std::map<Symbol, Row>::iterator markerLeavingRow(Symbol marker);
    void removeMarkerEffects(Symbol marker, double strength);
    // Moves a constraint's constant by delta in the tableau; false when a required equality that
    // restates others no longer agrees with them.
    bool shiftMarkerConsistent(const Tag& tag, double delta);
    void logUnsatisfiable(const Constraint& constraint) const;
    // Notes the row that showed a contradiction (its basic symbol and cells), unless one is noted.
    void noteConflict(Symbol basic, const Row& row);
    // Of the required constraints whose symbols the noted row holds, the one added last that
    // `breakable` accepts, `changed` aside (null when there is none).
    Constraint lastAddedInConflict(const Constraint& changed, const Breakable& breakable) const;
    // The value that the current solution gives `expression`.
    double currentValue(const Expression& expression) const;
    // Every change of the tableau's rows goes through these, which keep m_rowOf.
    void insertRow(Symbol basic, Row row);
    void eraseRow(std::map<Symbol, Row>::iterator it);
    // The rows whose cells hold `marker` (a parametric symbol), in the tableau's order.
    const std::vector<std::pair<Symbol, Row*>>& rowsHolding(Symbol marker);

    std::map<Symbol, Row> m_rows;
    // The row of each basic symbol by symbol id (none for the others); the map's nodes stay put.
    std::vector<Row*> m_rowOf;
    // Which rows hold a marker, found once while the rows keep their cells: a constant that follows
    // a gesture or an animation moves the same marker on every frame, and only the rows' constants
    // change with it. Any other change of a row (a pivot, a row added or removed) starts anew.
    std::unordered_map<uint32_t, std::vector<std::pair<Symbol, Row*>>> m_rowsHolding;
    std::unordered_map<const void*, std::pair<Constraint, Tag>> m_constraints;
    std::unordered_map<const void*, std::pair<Variable, Symbol>> m_variables;
    std::vector<std::pair<Variable, Symbol>> m_variableList; // the same, in a row for updateVariables()
    uint64_t m_changes = 0;
    std::unordered_map<const void*, EditInfo> m_edits;
    std::vector<Symbol> m_infeasibleRows;
    std::vector<Symbol> m_conflict; // the symbols of the row that showed the last contradiction
    Row m_objective;
    std::unique_ptr<Row> m_artificial;
    uint32_t m_nextSymbolId = 0;
    bool m_logsConflicts = true;
};

// Building expressions: `x * 2 + 10 - y`.
LayoutSolver::Expression operator+(const LayoutSolver::Expression& a, const LayoutSolver::Expression& b);
LayoutSolver::Expression operator-(const LayoutSolver::Expression& a, const LayoutSolver::Expression& b);
LayoutSolver::Expression operator*(const LayoutSolver::Expression& e, double factor);

} // namespace ui
