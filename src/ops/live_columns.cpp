#include "ops/live_columns.h"

#include "store/lang_text.h"

namespace mirelo::ops {

QStringList liveColumnObjectNames() {
    QStringList names;
    for (int i = 1; i <= liveColumnDefaultCaptions().size(); ++i)
        names << QStringLiteral("cxGrid1DBTableView1Column%1").arg(i);
    return names;
}

QStringList liveColumnDefaultCaptions() {
    return {QStringLiteral("编号"),     QStringLiteral("姓名"),     QStringLiteral("日期/时间"),
            QStringLiteral("状态说明"), QStringLiteral("机器号"),   QStringLiteral("机器序列号"),
            QStringLiteral("机器名称"), QStringLiteral("部门"),     QStringLiteral("职务"),
            QStringLiteral("工作码"),   QStringLiteral("比对方式"), QStringLiteral("比对方式")};
}

QStringList liveColumnCaptions() {
    const QStringList names = liveColumnObjectNames();
    const QStringList defaults = liveColumnDefaultCaptions();
    QStringList captions;
    for (qsizetype i = 0; i < names.size(); ++i)
        captions << store::ReadLangText(QStringLiteral("FrmMain"), names[i] + ".Caption",
                                        defaults[i]);
    return captions;
}

} // namespace mirelo::ops
