// The decoders of the instrument's identity answers: the ID word, model ids and the product
// number in both answer forms.
#include "FuzzInput.h"
#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "link/EquipmentId.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_bLogEnabled = false;
    const std::string_view text = FuzzText(data, size);
    ModelIdFromHex(text);
    DecodeProductNumberPP(text);
    DecodeProductNumberRD(text);
    ParseEquipmentId(std::string(text));
    for (int option = 0; option < 40; ++option)
        OptionBitText(option, option % 33);
    return 0;
}
