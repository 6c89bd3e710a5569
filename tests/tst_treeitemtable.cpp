// The tree's item table on its own: handles, stale handles and slot reuse,
// with plain values standing in for tree items.

#include "trees/TreeItemTable.h"

#include <QtTest>

namespace {

quint32 SlotOf(HTREEITEM handle)
{
    return quint32(handle.id() & 0xFFFFFFFFu);
}

quint32 GenerationOf(HTREEITEM handle)
{
    return quint32(handle.id() >> 32);
}

HTREEITEM Handle(quint32 generation, quint32 slot)
{
    return HTREEITEM(quint64(generation) << 32 | slot);
}

QList<int*> Visited(const TreeItemTable<int>& table)
{
    QList<int*> items;
    table.ForEach([&](int* item) { items.append(item); });
    std::sort(items.begin(), items.end());
    return items;
}

}  // namespace

class tst_TreeItemTable : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void handlesFindTheirItems();
    void removedHandleIsStale();
    void reusedSlotLeavesOldHandleStale();
    void removingAStaleHandleChangesNothing();
    void noItemBehind_data();
    void noItemBehind();
    void removeAll();
    void slotRetiresAtItsLastGeneration();
};

void tst_TreeItemTable::handlesFindTheirItems()
{
    int a = 0, b = 0, c = 0;
    TreeItemTable<int> table;
    const HTREEITEM ha = table.Add(&a);
    const HTREEITEM hb = table.Add(&b);
    const HTREEITEM hc = table.Add(&c);

    QCOMPARE(table.Find(ha), &a);
    QCOMPARE(table.Find(hb), &b);
    QCOMPARE(table.Find(hc), &c);
    QVERIFY(ha != hb && hb != hc && ha != hc);
    for (HTREEITEM handle : {ha, hb, hc}) {
        QVERIFY(handle);
        QVERIFY(handle != TVI_ROOT && handle != TVI_LAST && handle != TVI_FIRST);
    }
    QList<int*> expected{&a, &b, &c};
    std::sort(expected.begin(), expected.end());
    QCOMPARE(Visited(table), expected);
}

void tst_TreeItemTable::removedHandleIsStale()
{
    int a = 0, b = 0;
    TreeItemTable<int> table;
    const HTREEITEM ha = table.Add(&a);
    const HTREEITEM hb = table.Add(&b);

    table.Remove(ha);
    QCOMPARE(table.Find(ha), nullptr);
    QCOMPARE(table.Find(hb), &b);
    QCOMPARE(Visited(table), QList<int*>{&b});
    table.Remove(ha);  // twice is harmless
    QCOMPARE(table.Find(hb), &b);
}

// A new item in a released slot gets a new generation, so the old handle
// cannot reach it.
void tst_TreeItemTable::reusedSlotLeavesOldHandleStale()
{
    int a = 0, b = 0, c = 0;
    TreeItemTable<int> table;
    const HTREEITEM ha = table.Add(&a);
    table.Add(&c);
    table.Remove(ha);
    const HTREEITEM hb = table.Add(&b);

    QCOMPARE(SlotOf(hb), SlotOf(ha));  // the slot is reused, the table does not grow
    QCOMPARE(GenerationOf(hb), GenerationOf(ha) + 1);
    QVERIFY(hb != ha);
    QCOMPARE(table.Find(ha), nullptr);
    QCOMPARE(table.Find(hb), &b);

    table.Remove(hb);
    const HTREEITEM again = table.Add(&a);  // the same item, once more in that slot
    QCOMPARE(SlotOf(again), SlotOf(ha));
    QVERIFY(again != ha && again != hb);
    QCOMPARE(table.Find(ha), nullptr);
    QCOMPARE(table.Find(hb), nullptr);
    QCOMPARE(table.Find(again), &a);
}

void tst_TreeItemTable::removingAStaleHandleChangesNothing()
{
    int a = 0, b = 0;
    TreeItemTable<int> table;
    const HTREEITEM ha = table.Add(&a);
    table.Remove(ha);
    const HTREEITEM hb = table.Add(&b);

    table.Remove(ha);  // names b's slot, but an older generation
    QCOMPARE(table.Find(hb), &b);
    QCOMPARE(Visited(table), QList<int*>{&b});
    // Had the stale removal freed the slot, the next item would take it.
    int c = 0;
    QVERIFY(SlotOf(table.Add(&c)) != SlotOf(hb));
}

void tst_TreeItemTable::noItemBehind_data()
{
    QTest::addColumn<HTREEITEM>("handle");
    // The table below holds items in slots 0 and 1 of generation 1, and slot 2
    // at generation 2 after one removal.
    QTest::newRow("null") << HTREEITEM();
    QTest::newRow("TVI_ROOT") << TVI_ROOT;
    QTest::newRow("TVI_LAST") << TVI_LAST;
    QTest::newRow("TVI_FIRST") << TVI_FIRST;
    QTest::newRow("generation 0 of a live slot") << Handle(0, 0);
    QTest::newRow("a later generation of a live slot") << Handle(2, 1);
    QTest::newRow("the removed generation of a reused slot") << Handle(1, 2);
    QTest::newRow("the last generation of a live slot") << Handle(0xFFFFFFFFu, 0);
    QTest::newRow("a slot never made") << Handle(1, 3);
    QTest::newRow("the last slot number") << Handle(1, 0xFFFFFFFFu);
}

void tst_TreeItemTable::noItemBehind()
{
    QFETCH(HTREEITEM, handle);
    int items[4] = {};
    TreeItemTable<int> table;
    QCOMPARE(table.Find(handle), nullptr);  // empty
    QCOMPARE(table.Add(&items[0]), Handle(1, 0));
    QCOMPARE(table.Add(&items[1]), Handle(1, 1));
    table.Remove(table.Add(&items[2]));
    QCOMPARE(table.Add(&items[3]), Handle(2, 2));

    QCOMPARE(table.Find(handle), nullptr);
    table.Remove(handle);
    QCOMPARE(Visited(table).size(), 3);
}

void tst_TreeItemTable::removeAll()
{
    int items[3] = {};
    TreeItemTable<int> table;
    QList<HTREEITEM> old;
    for (int& item : items)
        old.append(table.Add(&item));
    table.Remove(old.at(1));

    table.RemoveAll();
    QVERIFY(Visited(table).isEmpty());
    for (HTREEITEM handle : old)
        QCOMPARE(table.Find(handle), nullptr);

    // The slots are reused, each at a generation none of the old handles has.
    QList<HTREEITEM> fresh;
    for (int& item : items)
        fresh.append(table.Add(&item));
    for (HTREEITEM handle : fresh) {
        QVERIFY(SlotOf(handle) < 3);
        QVERIFY(!old.contains(handle));
    }
    for (HTREEITEM handle : old)
        QCOMPARE(table.Find(handle), nullptr);
    QCOMPARE(table.Find(fresh.at(2)), &items[2]);
}

// A slot whose generation would reach the one of TVI_ROOT, TVI_LAST and
// TVI_FIRST is never used again.
void tst_TreeItemTable::slotRetiresAtItsLastGeneration()
{
    int a = 0, b = 0, c = 0;
    TreeItemTable<int> table(0xFFFFFFFDu);
    const HTREEITEM ha = table.Add(&a);
    QCOMPARE(ha, Handle(0xFFFFFFFDu, 0));
    table.Remove(ha);
    const HTREEITEM hb = table.Add(&b);
    QCOMPARE(hb, Handle(0xFFFFFFFEu, 0));  // the slot's last usable generation
    table.Remove(hb);

    const HTREEITEM hc = table.Add(&c);
    QCOMPARE(SlotOf(hc), 1u);  // slot 0 is retired
    QCOMPARE(table.Find(hc), &c);
    for (HTREEITEM stale : {ha, hb, Handle(0xFFFFFFFFu, 0)})
        QCOMPARE(table.Find(stale), nullptr);
    table.RemoveAll();
    QCOMPARE(SlotOf(table.Add(&a)), 1u);
}

QTEST_APPLESS_MAIN(tst_TreeItemTable)
#include "tst_treeitemtable.moc"
