#pragma once
// The drop-down over a channel's column that chooses the measurement the column shows: the kinds
// of the channel that have a name to be chosen by, each with its slot, the first one shown.
#include "ui/widgets/BoxModel.h"

class DataloggerStore;

BoxModel::Cell MeasurementBox(const DataloggerStore& store, int channel, const QString& toolTip);
