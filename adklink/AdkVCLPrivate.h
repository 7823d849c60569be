#pragma once
// Guards shared by the source files of TAdkDataSet; not for users.
#include "adklink/AdkVCL.h"

namespace adk {

// Rows copied in from the API are neither written back nor make new API handles.
class TAdkDataSet::Fetching {
public:
    explicit Fetching(TAdkDataSet& ds) : m_ds(ds), m_old(ds.m_fetchingData) { ds.m_fetchingData = true; }
    ~Fetching() { m_ds.m_fetchingData = m_old; }
    Fetching(const Fetching&) = delete;
    Fetching& operator=(const Fetching&) = delete;

private:
    TAdkDataSet& m_ds;
    bool m_old;
};

namespace detail {

// Views hear of a fetch or a row write once, when it is over.
class ControlsOff {
public:
    explicit ControlsOff(platform::TClientDataSet& ds) : m_ds(ds) { ds.DisableControls(); }
    ~ControlsOff()
    {
        try {
            m_ds.EnableControls();
        } catch (const std::exception&) {
            // a view that fails to redraw must not turn finished work into a failure
        }
    }
    ControlsOff(const ControlsOff&) = delete;
    ControlsOff& operator=(const ControlsOff&) = delete;

private:
    platform::TClientDataSet& m_ds;
};

} // namespace detail

} // namespace adk
