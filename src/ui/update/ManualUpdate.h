#pragma once
// The manual update window ("Manual"): a package on disk, chosen with the package chooser in the
// instrument family's firmware folder, is run on the instrument after the user has confirmed the
// version its INI file announces.
#include "ui/update/FileUpdateWindow.h"
#include "ui/update/PackageChooser.h"

class Manual_Update : public FileUpdateWindow {
    Q_OBJECT
public:
    Manual_Update(QWidget* mainWindow, ReturnMarks& marks, UpdateProgressRouter& router,
                  PackageChooser chooser);

    // Tests answer the chooser in place of the desktop's dialog.
    void SetPackageChooser(PackageChooser chooser) { m_chooser = std::move(chooser); }

    void OnUpdate() override;

protected:
    std::string BrowseStartFolder() const override;
    std::optional<std::string> ChooseFile(const std::string& startFolder) override;

private:
    PackageChooser m_chooser;
};
