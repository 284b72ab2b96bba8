#pragma once
// The package chooser of the manual update window: a file view of the firmware folder for the
// package's INI file, above a server pane that lists and fetches firmware archives.
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

// The chosen INI file, or nothing when the user cancelled or closed the chooser.
using PackageChooser =
    std::function<std::optional<std::string>(QWidget* parent, const std::string& startFolder)>;

// The desktop's chooser; windows hold a PackageChooser so tests can answer in its place.
std::optional<std::string> ChooseUpdatePackage(QWidget* parent, const std::string& startFolder);
