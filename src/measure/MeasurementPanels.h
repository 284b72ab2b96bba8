#pragma once
// The nine measurement panels as one table: what each asks in a cycle, in order, where each
// answer is shown, the bar, the field labels and the titles. Controls keep the numbers of the
// panel templates; a window builds its labels from the table.
#include "core/TextIds.h"
#include "measure/MonitorChecks.h"
#include "measure/PanelDecoders.h"

#include <optional>
#include <string>
#include <vector>

enum class Decoding { Frequency, Value, UnscaledValue, ErrorRate, PacketErrors };

// Where a control sits: the large value of the first row, the frequency column on the left, a
// row of the right column, or the packet-error line that replaces the bar.
enum class Place { Large, Left, Right, PacketLeft, PacketRight };

struct ReadingSpec {
    const char* command;
    Decoding decoding;
    int largeControl = 0; // 0: none
    int fieldControl = 0;
    const char* largeUnit = ""; // appended to the large value only
    bool drivesBar = false;
    FixedExponent fixed{};
};

struct FieldLabel {
    int control;
    TextId text;
    bool arrow = false; // ">>" before the text
    Place place = Place::Right;
    int valueControl = 0; // the value shown beside the label
    const char* unit = "";
};

struct BarSpec {
    int control = 0; // 0: no bar
    int minimum = 0;
    int maximum = 0;
    BarMap map = BarMap::None;
    std::vector<const char*> scale; // the labels under the bar, left to right
    int wordIndex = -1;             // the scale label that takes `word`
    TextId word = TextId::QefWord;
};

struct PanelSpec {
    PanelName name;
    const char* className;
    int dialogId;
    TextId title;
    const char* kalderTitle; // nullptr: the title stays for KALDER instruments
    BarSpec bar;
    std::vector<ReadingSpec> readings; // in query order
    std::vector<FieldLabel> labels;
    std::vector<int> hiddenForKalder; // controls KALDER instruments do not show
};

const PanelSpec& PanelSpecOf(PanelName name);
const std::vector<PanelName>& AllPanelNames();

// The title of the panel: the KALDER text where it has one, DSS for a DVBS panel of type 4.
std::string PanelTitleOf(const PanelSpec& spec, bool kalder, bool dvbSNotDss);

// One reading as the panel shows it: text per control, and the bar position (limited to the
// bar's range) when the reading moves the bar.
struct ControlText {
    int control;
    std::string text;
};
struct ReadingUpdate {
    std::vector<ControlText> texts;
    std::optional<int> bar;
};
// Whether an answer that is no failure word is the reading its query asks for: the query's echo,
// then a text its decoding reads whole ("!" where the reading has a prefix, a number of kHz, a
// prefixed number, a prefixed mantissa and exponent or the reading's fixed word, two counters).
// Any other answer was garbled on its way and shows nothing of what it holds.
bool IsReadingAnswer(const ReadingSpec& reading, const std::string& answer);
ReadingUpdate ShowReading(const PanelSpec& panel, const ReadingSpec& reading,
                          const std::string& answer);
