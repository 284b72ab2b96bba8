// The FENITEL DIGITAL protocols: the measurements of one file as an XML tree.
#include "core/EquipmentInfo.h"
#include "core/TextIds.h"
#include "core/XmlTree.h"
#include "reports/ReportTexts.h"
#include "reports/TdtReports.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace {

using Node = XmlTreeNode;

// Both indices count test points from 0 and may be unset one by one. FindBranchRows makes a row
// only when at least one is set, so a reader has to test the one it needs before using it.
struct BranchRow {
    std::string number;
    std::optional<int> best;
    std::optional<int> worst;
};

// The returned node refers to the element inside the tree, so what callers add through it later
// ends up in the document that is written.
Node Add(const Node& parent, std::string_view name) {
    return Node::AddChild(parent, name);
}

void AddTextElement(const Node& parent, std::string_view name, const std::string& text) {
    Node::AddText(Add(parent, name), text);
}

// Plan frequencies are kept in kHz while the protocol wants MHz: 482000 becomes 482 with two
// decimals.
std::string Mhz(float khz) {
    return TwoDecimals(khz / 1000);
}

// The writer's view of one channel: its value texts looked up by kind name, levels in dBµV.
class ChannelValues {
public:
    // Only a reference to the store is kept, so the store has to outlive this object. The writers
    // make one per channel inside their loops.
    ChannelValues(const DataloggerStore& store, size_t c) : m_store(store), m_channel(c) {}

    // The first slot of that name (any case); none when the channel has no such slot.
    std::optional<std::string> Value(const std::string& kindName, int testPoint) const {
        // The search ends at the first matching slot, even when a later slot of the channel has
        // the same kind name.
        for (int i = 0; i < m_store.KindCount(m_channel); ++i) {
            if (!SameTextIgnoringCase(m_store.KindName(m_channel, i), kindName)) {
                continue;
            }
            // A point that is negative or beyond the file's test points gives an empty text, which
            // is not the same as no slot: AddValue still writes the element then, with nothing but
            // two blanks in it.
            if (testPoint < 0 || static_cast<size_t>(testPoint) >= m_store.TestPointCount()) {
                return std::string();
            }
            return m_store.DbuvValue(m_channel, i, static_cast<size_t>(testPoint));
        }
        // With no slot of that name the caller leaves the whole element out.
        return std::nullopt;
    }

    // The value inside a CDATA section, so ">" and "<" flags need no escaping.
    void AddValue(const Node& parent, std::string_view name, const std::string& kindName,
                  int testPoint) const {
        // Three outcomes: a found value such as "66.75" is written as " 66.75 ", a point outside
        // the file gives a blank element, and a kind the channel lacks gives no element at all.
        const std::optional<std::string> value = Value(kindName, testPoint);
        if (value) {
            Node::AddClearSection(Add(parent, name), XmlClearKind::CData, " " + *value + " ");
        }
    }

private:
    const DataloggerStore& m_store;
    size_t m_channel;
};

// Branches 1..max with their best and worst points; the last qualifying point wins.
std::vector<BranchRow> FindBranchRows(const std::vector<PointAssignment>& points, int maxBranch) {
    // The marks are language texts, so a point is recognised only when its type holds the same
    // wording. They are fetched once, before the loops.
    const std::string best = LanguageText(TextId::BestPoint);
    const std::string worst = LanguageText(TextId::WorstPoint);
    std::vector<BranchRow> rows;
    // Branch numbers start at 1 and are compared as text, so a point with branch "01" does not
    // belong to branch 1. A maximum below 1 gives no rows.
    for (int b = 1; b <= maxBranch; ++b) {
        BranchRow row{std::to_string(b), std::nullopt, std::nullopt};
        for (size_t t = 0; t < points.size(); ++t) {
            if (points[t].strBranch != row.number) {
                continue;
            }
            // The mark may stand anywhere in the type. A type that contains both texts counts as
            // best only, because the worst mark is tested second.
            if (points[t].strType.find(best) != std::string::npos) {
                // The position in the assignment list is later used as the test point number of
                // the store, so the list must stay in test point order.
                row.best = static_cast<int>(t);
            } else if (points[t].strType.find(worst) != std::string::npos) {
                row.worst = static_cast<int>(t);
            }
        }
        // A branch without a marked point is dropped here; one with a single mark is kept, because
        // the BER section needs only the worst point.
        if (row.best || row.worst) {
            rows.push_back(row);
        }
    }
    return rows;
}

// RAMALES with the best and worst values of one or two kinds.
void AddLevelBranches(const Node& parent, const ChannelValues& values,
                      const std::vector<BranchRow>& branches,
                      const std::vector<std::string>& kindNames) {
    // Added before the loop, so RAMALES is written even when no branch qualifies.
    const Node ramales = Add(parent, "RAMALES");
    for (const BranchRow& branch : branches) {
        // Both points are dereferenced below, so a branch with only one of them is passed over.
        if (!branch.best || !branch.worst) {
            continue;
        }
        const Node ramal = Add(ramales, "RAMAL");
        // Best and worst point come from the same branch, hence the same number under both names.
        AddTextElement(ramal, "NOMBRE_MEJOR", branch.number);
        AddTextElement(ramal, "NOMBRE_PEOR", branch.number);
        for (size_t k = 0; k < kindNames.size(); ++k) {
            // The suffix follows the position in kindNames: for {level, "V/A"} the level goes to
            // VALOR_MEJOR1 and VALOR_PEOR1, V/A to VALOR_MEJOR2 and VALOR_PEOR2. A kind the
            // channel lacks leaves its elements out without renumbering the other.
            const std::string n = std::to_string(k + 1);
            values.AddValue(ramal, "VALOR_MEJOR" + n, kindNames[k], *branch.best);
            values.AddValue(ramal, "VALOR_PEOR" + n, kindNames[k], *branch.worst);
        }
    }
}

// The error rate is reported at the worst point alone. A branch that has a worst but no best point
// therefore appears here although AddLevelBranches skips it.
void AddBerBranches(const Node& parent, const ChannelValues& values,
                    const std::vector<BranchRow>& branches) {
    const Node ramales = Add(parent, "RAMALES");
    for (const BranchRow& branch : branches) {
        if (!branch.worst) {
            continue;
        }
        const Node ramal = Add(ramales, "RAMAL");
        AddTextElement(ramal, "NOMBRE_PEOR", branch.number);
        values.AddValue(ramal, "VALOR_PEOR1", "VBER", *branch.worst);
    }
}

// The root element is added under this node, and the same node is later handed to WriteFile.
Node NewDocument() {
    Node document = Node::CreateDeclaration();
    Node::AddVersionAttribute(document);
    return document;
}

} // namespace

// Walks the channels three times, once per section: antenna signals, user outlets, then error
// rates. The branches do not depend on the channel, so they are worked out once and shared by the
// last two sections. The result is whatever WriteFile returns.
int CTdtReports::WriteFenitelTerrestrialXml(const std::string& path) const {
    const DataloggerStore& store = Store();
    const std::string level = LanguageText(TextId::DataloggerLevel);
    const std::string power = LanguageText(TextId::DataloggerPower);
    const std::vector<BranchRow> branches = FindBranchRows(m_PointAssignment, m_nMaxBranchNumber);
    const Node document = NewDocument();
    const Node top = Add(document, "CAPTACION_Y_DISTRIBUCION_TERRENAL");
    const Node rf = Add(top, "SENALESRF");
    // Both groups are created before the loop, so analogue precedes digital whatever the channel
    // order, and an empty group is still written.
    const Node analogRf = Add(rf, "TELEVISION_ANALOGICA_RF");
    const Node digitalRf = Add(rf, "TELEVISION_DIGITAL_RF");
    for (size_t c = 0; c < store.ChannelCount(); ++c) {
        const DataloggerChannel& channel = store.channels[c];
        const ChannelValues values(store, c);
        // The list of names may be shorter than the channel list; a channel beyond its end gets an
        // empty NOMBRE_EMISION.
        const std::string broadcast = c < m_strBroadcastName.size() ? m_strBroadcastName[c] : "";
        if (IsAnalogStandard(channel.strStandard)) {
            const Node signal = Add(analogRf, "SENALRFA");
            AddTextElement(signal, "CANAL", channel.strName);
            // The band lookup is given MHz. Analogue channels go by their vision carrier, digital
            // ones by their centre frequency.
            AddTextElement(signal, "BANDA", BandNameFromFrequency(channel.fFrequency1 / 1000));
            AddTextElement(signal, "FRECUENCIA_PV_EMISOR", Mhz(channel.fFrequency1));
            // The sound carrier is the vision carrier plus the spacing of the sound system, added
            // in MHz: 175250 kHz with a spacing of 5.5 gives 180.75.
            AddTextElement(signal, "FRECUENCIA_PS_EMISOR",
                           TwoDecimals(channel.fFrequency1 / 1000 +
                                       SoundCarrierOffset(channel.strSoundSystem)));
            AddTextElement(signal, "NOMBRE_EMISION", broadcast);
            // An input or output point outside the file's test points leaves these elements blank,
            // as long as the channel has the kind.
            values.AddValue(signal, "PV_ENTRADA", level, m_nInputPoint);
            values.AddValue(signal, "PV_SALIDA", level, m_nOutputPoint);
            values.AddValue(signal, "PV-PS_ENTRADA", "V/A", m_nInputPoint);
            values.AddValue(signal, "PV-PS_SALIDA", "V/A", m_nOutputPoint);
        } else {
            const Node signal = Add(digitalRf, "SENALRFD");
            AddTextElement(signal, "CANAL", channel.strName);
            AddTextElement(signal, "BANDA", BandNameFromFrequency(channel.fFrequency2 / 1000));
            AddTextElement(signal, "FRECUENCIA_PORTADORA_EMISOR", Mhz(channel.fFrequency2));
            AddTextElement(signal, "NOMBRE_EMISION", broadcast);
            values.AddValue(signal, "FC_ENTRADA", power, m_nInputPoint);
            values.AddValue(signal, "FC_SALIDA", power, m_nOutputPoint);
        }
    }
    const Node user = Add(top, "SENALESUSUARIOA");
    const Node analogUser = Add(user, "TELEVISION_ANALOGICA_A");
    const Node digitalUser = Add(user, "TELEVISION_DIGITAL_A");
    for (size_t c = 0; c < store.ChannelCount(); ++c) {
        const DataloggerChannel& channel = store.channels[c];
        const ChannelValues values(store, c);
        if (IsAnalogStandard(channel.strStandard)) {
            const Node signal = Add(analogUser, "SENALAA");
            AddTextElement(signal, "CANAL", channel.strName);
            AddTextElement(signal, "PV", Mhz(channel.fFrequency1));
            AddTextElement(signal, "PV-PS",
                           TwoDecimals(channel.fFrequency1 / 1000 +
                                       SoundCarrierOffset(channel.strSoundSystem)));
            // The order of the two names fixes the element suffixes, so swapping them would
            // exchange level and V/A in the file.
            AddLevelBranches(signal, values, branches, {level, "V/A"});
        } else {
            const Node signal = Add(digitalUser, "SENALAD");
            AddTextElement(signal, "CANAL", channel.strName);
            AddTextElement(signal, "FC", Mhz(channel.fFrequency2));
            AddLevelBranches(signal, values, branches, {power});
        }
    }
    const Node ber = Add(top, "BER_TERRENAL");
    for (size_t c = 0; c < store.ChannelCount(); ++c) {
        // Analogue channels have no place in the error rate section.
        if (IsAnalogStandard(store.channels[c].strStandard)) {
            continue;
        }
        const Node signal = Add(ber, "SENALBER");
        AddTextElement(signal, "FRECUENCIA", Mhz(store.channels[c].fFrequency2));
        AddBerBranches(signal, ChannelValues(store, c), branches);
    }
    return XmlTreeNode::WriteFile(path, document);
}

// Writes one of two different documents. An IF test gives a terrestrial root with the analogue
// channels only; otherwise the root is the satellite one and only the channels that are not
// analogue appear, first with levels, then with error rates.
int CTdtReports::WriteFenitelSatelliteXml(const std::string& path) const {
    const DataloggerStore& store = Store();
    const std::vector<BranchRow> branches = FindBranchRows(m_PointAssignment, m_nMaxBranchNumber);
    const Node document = NewDocument();
    if (m_bIfTest) {
        // The level kind of the IF test points, the one the ICT table 3.3B-b prints for them.
        const std::string level = LanguageText(TextId::DataloggerLevel);
        const Node top = Add(document, "CAPTACION_Y_DISTRIBUCION_TERRENAL");
        const Node user = Add(top, "SENALESUSUARIOB");
        for (size_t c = 0; c < store.ChannelCount(); ++c) {
            if (!IsAnalogStandard(store.channels[c].strStandard)) {
                continue;
            }
            const ChannelValues values(store, c);
            const Node signal = Add(user, "SENALAB");
            // The centre frequency is used here, though these channels are analogue.
            AddTextElement(signal, "FRECUENCIA", Mhz(store.channels[c].fFrequency2));
            // This value is read at the first test point, not at m_nOutputPoint, and the element
            // is missing when the channel has no "REF ICT" slot.
            values.AddValue(signal, "NIVEL_SALIDA", "REF ICT", 0);
            AddLevelBranches(signal, values, branches, {level});
        }
        return XmlTreeNode::WriteFile(path, document);
    }
    const std::string power = LanguageText(TextId::DataloggerPower);
    const Node top = Add(document, "CAPTACION_Y_DISTRIBUCION_SATELITE");
    const Node amplifiers = Add(top, "NIVELESAMPLI");
    for (size_t c = 0; c < store.ChannelCount(); ++c) {
        if (IsAnalogStandard(store.channels[c].strStandard)) {
            continue;
        }
        const ChannelValues values(store, c);
        const Node signal = Add(amplifiers, "SENALAM");
        AddTextElement(signal, "FRECUENCIA", Mhz(store.channels[c].fFrequency2));
        values.AddValue(signal, "NIVEL_ENTRADA", power, m_nInputPoint);
        values.AddValue(signal, "NIVEL_SALIDA", power, m_nOutputPoint);
        // One kind only, so each branch gets values with suffix 1 alone.
        AddLevelBranches(signal, values, branches, {power});
    }
    const Node ber = Add(top, "BER_SATELITE");
    for (size_t c = 0; c < store.ChannelCount(); ++c) {
        if (IsAnalogStandard(store.channels[c].strStandard)) {
            continue;
        }
        const Node signal = Add(ber, "SENALBER_S");
        AddTextElement(signal, "FRECUENCIA", Mhz(store.channels[c].fFrequency2));
        AddBerBranches(signal, ChannelValues(store, c), branches);
    }
    return XmlTreeNode::WriteFile(path, document);
}
