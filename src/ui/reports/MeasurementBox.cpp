/*
 * Walks a channel's slots in order and makes an entry of each one that has a chooser name.
 */
#include "ui/reports/MeasurementBox.h"

#include "reports/DataloggerStore.h"
#include "reports/MeasurementKind.h"

BoxModel::Cell MeasurementBox(const DataloggerStore& store, int channel, const QString& toolTip) {
    const auto c = static_cast<size_t>(channel);
    std::vector<BoxModel::Entry> entries;
    for (int slot = 0; slot < store.KindCount(c); ++slot) {
        const std::string name = KindChooserName(store.Slot(c, static_cast<size_t>(slot)),
                                                 store.channels[c].strStandard);
        if (!name.empty())
            entries.push_back({QString::fromStdString(name), slot});
    }
    BoxModel::Cell cell;
    // This is a position in the entries, not a slot: if slot 0 has no name and slot 1 has one,
    // position 0 stands for slot 1. It is set before the entries are moved away below.
    cell.chosen = entries.empty() ? BoxModel::kNoEntry : 0;
    cell.entries = std::make_shared<const std::vector<BoxModel::Entry>>(std::move(entries));
    cell.toolTip = toolTip;
    return cell;
}
