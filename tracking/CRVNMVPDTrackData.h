// The record of a sign-in event, built by the sign-in service: the selected provider's id, the
// viewer's id at the provider, where the provider picker was opened (0 home or show page, 1 live
// player, 2 on-demand player, 3 anything else) and whether the viewer signed out (absent while the
// picker is shown or a provider is chosen, false once signed in, true on sign-out).
//
// Its accessors may be called from any thread.
#pragma once

#include "tracking/CRVNTrackData.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

class CRVNMVPDTrackData : public CRVNTrackData {
public:
    CRVNMVPDTrackData(std::optional<std::string> adobeMVPD, std::optional<std::string> userMVPDID, int64_t mvpdContext,
        std::optional<bool> didSignOut)
        : m_adobeMVPDID(std::move(adobeMVPD)), m_userMVPDID(std::move(userMVPDID)), m_mvpdContext(mvpdContext), m_didSignOut(didSignOut)
    {
    }

    std::optional<std::string> adobeMVPDID() const { return read(m_adobeMVPDID); }
    void setAdobeMVPDID(std::optional<std::string> value) { write(m_adobeMVPDID, std::move(value)); }
    std::optional<std::string> userMVPDID() const { return read(m_userMVPDID); }
    void setUserMVPDID(std::optional<std::string> value) { write(m_userMVPDID, std::move(value)); }
    std::optional<std::string> currentSelectedAdobeMVPID() const { return read(m_currentSelectedAdobeMVPID); }
    void setCurrentSelectedAdobeMVPID(std::optional<std::string> value) { write(m_currentSelectedAdobeMVPID, std::move(value)); }
    int64_t mvpdContext() const { return read(m_mvpdContext); }
    void setMvpdContext(int64_t value) { write(m_mvpdContext, value); }
    std::optional<bool> didSignOut() const { return read(m_didSignOut); }
    void setDidSignOut(std::optional<bool> value) { write(m_didSignOut, value); }

private:
    template<typename T>
    T read(const T& field) const
    {
        std::lock_guard lock(m_mutex);
        return field;
    }
    template<typename T>
    void write(T& field, T value)
    {
        std::lock_guard lock(m_mutex);
        field = std::move(value);
    }

    mutable std::mutex m_mutex; // guards every field
    std::optional<std::string> m_adobeMVPDID;
    std::optional<std::string> m_userMVPDID;
    std::optional<std::string> m_currentSelectedAdobeMVPID;
    int64_t m_mvpdContext = 0;
    std::optional<bool> m_didSignOut;
};
