#include "content/QMDataMediator.h"

#include <numeric>

QMDataMediator& QMDataMediator::sharedMediator()
{
    static QMDataMediator* shared = new QMDataMediator;
    return *shared;
}

void QMDataMediator::addDownloadSpeedCalculation(double bitsPerSecond)
{
    std::lock_guard lock(m_mutex);
    m_downloadSpeeds.push_back(bitsPerSecond);
}

std::vector<double> QMDataMediator::downloadSpeedCalculations() const
{
    std::lock_guard lock(m_mutex);
    return m_downloadSpeeds;
}

std::optional<double> QMDataMediator::averageDownloadSpeed() const
{
    std::lock_guard lock(m_mutex);
    if (m_downloadSpeeds.empty())
        return std::nullopt;
    return std::accumulate(m_downloadSpeeds.begin(), m_downloadSpeeds.end(), 0.0) / static_cast<double>(m_downloadSpeeds.size());
}

void QMDataMediator::removeAllDownloadSpeedCalculations()
{
    std::lock_guard lock(m_mutex);
    m_downloadSpeeds.clear();
}
