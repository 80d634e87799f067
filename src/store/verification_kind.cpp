/*
 * Names a verification kind, or a pair of kinds joined by '+', from a flag value, using four
 * translatable texts.
 */
#include "store/verification_kind.h"

#include "store/texts.h"

namespace mirelo::store {

QString verificationKindText(int attFlag) {
    const auto kind = [](int n) {
        static const TextKey* const kinds[] = {&texts::Resource::AttFlag1,
                                               &texts::Resource::AttFlag2,
                                               &texts::Resource::AttFlag3,
                                               &texts::Resource::AttFlag4};
        // n is 1-based: kind 1 reads kinds[0], kind 4 reads kinds[3].
        return text(*kinds[n - 1]);
    };
    const auto pair = [&](int a, int b) { return kind(a) + QLatin1Char('+') + kind(b); };
    switch (attFlag) {
    case 1:
        return kind(1);
    case 2:
        return kind(2);
    case 4:
        return kind(3);
    case 8:
        return kind(4);
    case 5:
        // In a pair the higher bit's text comes first: 5 is 4 + 1, so it gives AttFlag3's text,
        // then '+', then AttFlag1's.
        return pair(3, 1);
    case 6:
        return pair(3, 2);
    case 9:
        return pair(4, 1);
    case 10:
        return pair(4, 2);
    case 12:
        return pair(4, 3);
    default:
        return {};
    }
}

} // namespace mirelo::store
