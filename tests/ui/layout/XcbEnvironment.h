#pragma once
#include <string>

// Why the run does not have the X server, screen size and font set it asks for; empty when it has.
const std::string& LayoutEnvironmentFailure();
