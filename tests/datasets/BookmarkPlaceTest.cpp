// Going back to a bookmark of an SQL dataset over an embedded database: the row comes back in the slot of
// the record ring (the rows a grid shows) it had when the bookmark was taken, and the controls hear of the
// move once, after it.
#include <gtest/gtest.h>

#include <cstring>

#include "DataSetServicesSupport.h"
#include "db/DB.h"

namespace {

// A data link that shows a window of the ring, as a grid does, and counts what it hears.
class TRingLink : public TDataLink {
  RTL_CLASS(TRingLink, TDataLink)
public:
  void DataSetChanged() override {
    ++Changes;
    TDataLink::DataSetChanged();
  }
  void DataSetScrolled(int32_t distance) override {
    ++Scrolls;
    TDataLink::DataSetScrolled(distance);
  }
  int Changes = 0;
  int Scrolls = 0;
};
RTL_DEFINE_CLASS_INLINE(TRingLink)

class BookmarkPlaceTest : public dss::ServicesTest {
protected:
  void SetUp() override {
    ServicesTest::SetUp();
    TR->StartTransaction();
    Exec("CREATE TABLE R (ID INTEGER NOT NULL PRIMARY KEY)");
    TR->Commit();
    TR->StartTransaction();
    Exec("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 100) DO BEGIN "
         "INSERT INTO R VALUES (:I); I = I + 1; END END");
    DS = NewDataSet<TpZAZDataSet>("SELECT ID FROM R ORDER BY ID");
    Source = New<TDataSource>(Owner);
    Source->SetDataSet(DS);
    Link = New<TRingLink>();
    Link->SetBufferCount(10);
    Link->SetDataSource(Source);
    DS->Open();
    DS->AfterScroll = TDataSetNotifyEvent([this](TDataSet*) { ++AfterScrolls; });
  }
  void TearDown() override {
    Link->SetDataSource(nullptr);
    Link->Free();
    ServicesTest::TearDown();
  }

  int32_t Id() const { return DS->FieldByName("ID")->AsInteger(); }
  // The ID shown in a slot of the ring.
  int32_t IdInSlot(int32_t slot) {
    const int32_t saved = Link->ActiveRecord();
    Link->SetActiveRecord(slot);
    const int32_t id = Id();
    Link->SetActiveRecord(saved);
    return id;
  }
  // Puts row id in the slot of the ring: from the first row forward past it, so that it is in the last
  // slot, then back; the rows from id - slot to id - slot + 9 must exist.
  void Place(int32_t id, int32_t slot) {
    DS->First();
    DS->MoveBy(id - 1 + (9 - slot));
    DS->MoveBy(-(9 - slot));
    ASSERT_EQ(Id(), id);
    ASSERT_EQ(DS->ActiveRecord(), slot);
  }

  TpZAZDataSet* DS = nullptr;
  TDataSource* Source = nullptr;
  TRingLink* Link = nullptr;
  int AfterScrolls = 0;
};

TEST_F(BookmarkPlaceTest, TheRowComesBackInTheSlotItHad) {
  struct Case {
    int32_t Id, Slot;  // where the bookmark is taken
    bool FromEnd;      // going back from the last row, else from the first
  } cases[] = {{50, 0, true}, {50, 2, true}, {50, 7, false}, {50, 9, false}, {95, 5, false}, {98, 8, true},
               {12, 8, true}, {3, 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("row " + std::to_string(c.Id) + " in slot " + std::to_string(c.Slot));
    Place(c.Id, c.Slot);
    const TBookmark bookmark = DS->GetBookmark();
    if (c.FromEnd)
      DS->Last();
    else
      DS->First();
    Link->Changes = Link->Scrolls = 0;
    AfterScrolls = 0;
    DS->GotoBookmark(bookmark);
    EXPECT_EQ(Id(), c.Id);
    EXPECT_EQ(DS->ActiveRecord(), c.Slot);
    EXPECT_EQ(Link->ActiveRecord(), c.Slot);
    for (int32_t slot = 0; slot < 10; ++slot) EXPECT_EQ(IdInSlot(slot), c.Id - c.Slot + slot) << slot;
    // One change once the ring is filled, no scroll on the way, one after-scroll event.
    EXPECT_EQ(Link->Changes, 1);
    EXPECT_EQ(Link->Scrolls, 0);
    EXPECT_EQ(AfterScrolls, 1);
    EXPECT_FALSE(DS->ControlsDisabled());
    EXPECT_EQ(DS->ScrollEventsDisabled(), 0);
    // The ring goes on from there.
    DS->Next();
    EXPECT_EQ(Id(), c.Id + 1);
  }
}

TEST_F(BookmarkPlaceTest, AMoveBackInsideTheRingKeepsTheRows) {
  Place(40, 3);
  const TBookmark bookmark = DS->GetBookmark();
  DS->MoveBy(4);
  ASSERT_EQ(DS->ActiveRecord(), 7);
  DS->GotoBookmark(bookmark);
  EXPECT_EQ(Id(), 40);
  EXPECT_EQ(DS->ActiveRecord(), 3);
  EXPECT_EQ(IdInSlot(0), 37);
  EXPECT_EQ(IdInSlot(9), 46);
}

// A bookmark from a larger ring, or one whose slot bytes are damaged, places the row as far as this ring
// reaches.
TEST_F(BookmarkPlaceTest, ASlotBeyondTheRingEndsInItsLastSlot) {
  Place(60, 4);
  TBookmark bookmark = DS->GetBookmark();
  for (int32_t slot : {10, 1000, -1, -2147483647 - 1}) {
    SCOPED_TRACE(slot);
    std::memcpy(bookmark.data() + 4, &slot, 4);
    DS->First();
    DS->GotoBookmark(bookmark);
    EXPECT_EQ(Id(), 60);
    EXPECT_EQ(DS->ActiveRecord(), slot < 0 ? 0 : 9);
    EXPECT_FALSE(DS->ControlsDisabled());
  }
}

}  // namespace
