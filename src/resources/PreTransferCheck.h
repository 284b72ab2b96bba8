#pragma once
// The check every instrument job of the resource window makes first: the port is opened again,
// the password command sent, and when the identity of the instrument is incomplete, the
// instrument is detected again (the resource window's variant of the detection), followed by a
// question to the update server whether newer firmware exists.
#include "resources/ResourceView.h"

#include <functional>
#include <string>

// The firmware servlet's reply for a servlet path suffix, a firmware version and a product
// number (the update library's QueryFirmwareServlet; tests pass a loopback stand-in).
using FirmwareServletQuery = std::function<std::string(
    const std::string& pathSuffix, const std::string& version, const std::string& productNumber)>;

class ResourceDetection {
public:
    ResourceDetection(IResourceView& view, ResourceActivity& activity, FirmwareServletQuery query)
        : m_view(view), m_activity(activity), m_query(std::move(query)) {}

    // True when the job may go on.
    bool CheckEquipmentBeforeTransfer();
    // True when an instrument in normal mode was found and its identity read; a BOOT-mode
    // instrument sets the activity's BOOT-mode flag.
    bool DetectEquipment();
    // Shows the servlet's verdict in the status labels and logs it.
    void CheckResServerVersion();

private:
    IResourceView& m_view;
    ResourceActivity& m_activity;
    FirmwareServletQuery m_query;
};
