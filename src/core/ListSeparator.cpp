/*
 * Derives the list separator from the decimal mark of the user's locale, which it loads separately
 * for the query.
 */
#include "core/ListSeparator.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>

namespace {

std::string UserNumericLocale() {
    for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(name);
        // A variable that is set but empty counts as unset, and the next one is tried.
        if (value && *value)
            return value;
    }
    return "C";
}

} // namespace

std::string ListSeparatorForLocale(const std::string& localeName) {
    // A locale object of its own: the program's global locale stays as it is.
    const locale_t locale =
        ::newlocale(LC_NUMERIC_MASK, localeName.c_str(), static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0))
        return ",";
    const char* decimalPoint = ::nl_langinfo_l(RADIXCHAR, locale);
    // The decimal mark's text belongs to the locale object, so it is compared before that object
    // is freed.
    const bool comma = decimalPoint && std::strcmp(decimalPoint, ",") == 0;
    ::freelocale(locale);
    return comma ? ";" : ",";
}

std::string ListSeparator() {
    return ListSeparatorForLocale(UserNumericLocale());
}
