// The content store's download-speed samples: every content and video-platform request that
// samples hands in bits per second, and the average is what the playback core asks for as its
// desired bit rate. Only the sample list lives here so far.
//
// Thread-safe: the sample list is lock-guarded.
#pragma once

#include <mutex>
#include <optional>
#include <vector>

class QMDataMediator {
public:
    static QMDataMediator& sharedMediator();

    // One sample, in bits per second.
    void addDownloadSpeedCalculation(double bitsPerSecond);
    std::vector<double> downloadSpeedCalculations() const;
    // The mean of the samples; nothing before the first.
    std::optional<double> averageDownloadSpeed() const;
    void removeAllDownloadSpeedCalculations();

private:
    mutable std::mutex m_mutex; // guards m_downloadSpeeds
    std::vector<double> m_downloadSpeeds;
};
