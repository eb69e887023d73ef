// One group of results on the search screen.
#pragma once

#include "content/QMForward.h"

#include <memory>
#include <string>
#include <vector>

// Pairs a group's name with its content items, which it holds through shared pointers. It has no
// setters, so a group changes only when a whole new one is assigned.
class QMSearchResults {
public:
    QMSearchResults() = default;
    QMSearchResults(std::string name, std::vector<std::shared_ptr<QMContent>> results)
        : m_name(std::move(name))
        , m_results(std::move(results))
    {
    }

    const std::string& name() const { return m_name; }
    const std::vector<std::shared_ptr<QMContent>>& results() const { return m_results; }

private:
    std::string m_name;
    std::vector<std::shared_ptr<QMContent>> m_results;
};
