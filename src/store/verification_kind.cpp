#include "store/verification_kind.h"

#include "store/lang_text.h"

namespace mirelo::store {

QString verificationKindText(int attFlag) {
    const auto kind = [](int n) {
        static const char16_t* const defaults[] = {u"指纹1", u"指纹2", u"密码", u"卡"};
        return ReadLangText(QStringLiteral("Resource"), QStringLiteral("AttFlag%1").arg(n),
                            QString::fromUtf16(defaults[n - 1]));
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
