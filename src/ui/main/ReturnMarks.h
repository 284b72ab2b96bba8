#pragma once
// Which update window the Advanced-utilities and resource windows go back to when they close.
#include <QString>

struct ReturnMarks {
    bool m_bReturnToAutomatic = false;
    bool m_bReturnToManual = false;
    bool m_bReturnToProfile = false;

    void Clear() { *this = {}; }
    // The finding name of the window to show: the first mark set, else the main window.
    QString Target() const {
        if (m_bReturnToAutomatic)
            return "Automatic";
        if (m_bReturnToManual)
            return "Manual";
        if (m_bReturnToProfile)
            return "Profile";
        return "Velmora 3";
    }
};
