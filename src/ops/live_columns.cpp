/*
 * Lists the live grid's columns in three ways from one table of caption keys: object names
 * numbered from 1, the built-in captions, and the captions in the current language. All three
 * follow kCaptions, so they keep the same length and order.
 */
#include "ops/live_columns.h"

#include "store/texts.h"

namespace mirelo::ops {

namespace {

namespace F = texts::FrmMain;
// The column captions, keyed by the columns' object names.
const store::TextKey* const kCaptions[] = {
    &F::cxGrid1DBTableView1Column1_Caption,  &F::cxGrid1DBTableView1Column2_Caption,
    &F::cxGrid1DBTableView1Column3_Caption,  &F::cxGrid1DBTableView1Column4_Caption,
    &F::cxGrid1DBTableView1Column5_Caption,  &F::cxGrid1DBTableView1Column6_Caption,
    &F::cxGrid1DBTableView1Column7_Caption,  &F::cxGrid1DBTableView1Column8_Caption,
    &F::cxGrid1DBTableView1Column9_Caption,  &F::cxGrid1DBTableView1Column10_Caption,
    &F::cxGrid1DBTableView1Column11_Caption, &F::cxGrid1DBTableView1Column12_Caption,
};

} // namespace

QStringList liveColumnObjectNames() {
    QStringList names;
    // The count comes from the caption table, so adding a key there adds a name; twelve keys give
    // Column1 to Column12.
    for (int i = 1; i <= liveColumnDefaultCaptions().size(); ++i)
        names << QStringLiteral("cxGrid1DBTableView1Column%1").arg(i);
    return names;
}

QStringList liveColumnDefaultCaptions() {
    QStringList captions;
    for (const store::TextKey* c : kCaptions)
        captions << QString::fromUtf8(c->def);
    return captions;
}

QStringList liveColumnCaptions() {
    QStringList captions;
    // Unlike the defaults, these go through store::text, so they change with the loaded language.
    for (const store::TextKey* c : kCaptions)
        captions << store::text(*c);
    return captions;
}

} // namespace mirelo::ops
