#pragma once
// How a PDF writer asks the user for the observations of one table. The desktop shows the
// observations prompt; tests answer from a script.
#include <optional>
#include <string>

class IObservationSource {
public:
    virtual ~IObservationSource() = default;
    // The text typed and confirmed with DONE; nothing for NO OBSERVATIONS.
    virtual std::optional<std::string> AskObservation(const std::string& prompt) = 0;
};
