/*
 * Links extra SQL statements to a host dataset and runs them in a fixed order. An object enters
 * the host through SetDataSet, and a change of its place or kind goes back through the host so
 * that the lists stay ordered. TUpdateObjectLists keeps one list per update kind, and an object's
 * stored order is its index there. Execute on the lists picks the objects of one kind and one
 * execute order, and each of them binds its parameters from the source before it runs.
 */
#include "dbaccess/pZAZUpdateObject.h"

#include <algorithm>

#include "db/DBProvider.h"
#include "dbaccess/FIBDatabase.h"
#include "dbaccess/FIBMiscellaneous.h"
#include "dbaccess/StrUtil.h"
#include "rtl/ClassRegistry.h"
#include "rtl/StringLists.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"

// --- TpZAZUpdateObject -------------------------------------------------------------------------------------

// Parameter checking is on from the statement's own default.
TpZAZUpdateObject::TpZAZUpdateObject(TComponent* AOwner) : TpZAZQuery(AOwner) {}

TpZAZUpdateObject::~TpZAZUpdateObject() {
  if (FHost) FHost->RemoveUpdateObject(this);
}

void TpZAZUpdateObject::SetDataSet(TComponent* value) {
  auto* host = dynamic_cast<IUpdateObjectHost*>(value);
  // Checked before anything changes, so a refused component leaves the old link intact. Null
  // passes and only detaches.
  if (value && !host) throw Exception(Format("%s is not TpZAZDataSet", {value->Name()}));
  if (value == FDataSet) return;
  if (FHost) FHost->RemoveUpdateObject(this);
  if (FDataSet) FDataSet->RemoveFreeNotification(this);
  FDataSet = value;
  FHost = host;
  if (!host) return;
  host->AddUpdateObject(this);
  value->FreeNotification(this);
  // A connection the object already has is kept; the host's is taken only where none is set.
  if (!Database()) SetDatabase(host->UpdateObjectDatabase());
  if (!Transaction()) SetTransaction(host->UpdateObjectTransaction());
}

void TpZAZUpdateObject::SetOrderInList(int32_t value) {
  FOrderInList = value;
  // Adding a listed object again moves it. The renumbering then overwrites the value just stored,
  // so an order past the end becomes the last index.
  if (FHost) FHost->AddUpdateObject(this);
}

void TpZAZUpdateObject::SetKindUpdate(TUpdateKind value) {
  if (value == FKindUpdate) return;
  if (!FHost) {
    FKindUpdate = value;
    return;
  }
  // The removal has to come first: it closes the gap in the old kind's numbering, which
  // TUpdateObjectLists::Add does not do for other kinds.
  FHost->RemoveUpdateObject(this);
  FKindUpdate = value;
  FHost->AddUpdateObject(this);
}

void TpZAZUpdateObject::Notification(TComponent* component, TOperation operation) {
  TpZAZQuery::Notification(component, operation);
  if (operation == opRemove && component == FDataSet) {
    // The dataset is being freed but still whole: its lists must not keep this object, which it may
    // free next as one of its components.
    if (FHost) FHost->RemoveUpdateObject(this);
    FDataSet = nullptr;
    FHost = nullptr;
  }
}

void TpZAZUpdateObject::DetachFromDataSet() {
  if (FDataSet) FDataSet->RemoveFreeNotification(this);
  FDataSet = nullptr;
  FHost = nullptr;
}

bool TpZAZUpdateObject::Runnable() const {
  return FActive && !StringsAreBlank(SQL()) && SQL()->Strings(0) != "No Action";
}

void TpZAZUpdateObject::Execute(ISQLObject* source, bool startTransaction) {
  TFIBTransaction* tr = Transaction();
  if (tr && !tr->InTransaction() && startTransaction) tr->StartTransaction();
  if (!Prepared()) Prepare();
  AssignSQLObjectParams(this, {source});
  if (Open()) CloseCursor();
  ExecQuery();
  // A statement that leaves a cursor open is closed again here; the transaction stays open, as
  // nothing in this method commits it.
  if (Open()) CloseCursor();
}

// --- TUpdateObjectLists ------------------------------------------------------------------------------------

TUpdateObjectLists::~TUpdateObjectLists() {
  for (auto& list : FLists) {
    const std::vector<TpZAZUpdateObject*> objects = list;
    list.clear();
    for (TpZAZUpdateObject* object : objects) object->DetachFromDataSet();
  }
}

void TUpdateObjectLists::Add(TpZAZUpdateObject* object) {
  for (auto& list : FLists) list.erase(std::remove(list.begin(), list.end(), object), list.end());
  auto& list = FLists[object->KindUpdate()];
  // The limit is taken after the erase. With A, B, C listed, moving A to 5 leaves B, C, clamps to
  // 2 and gives B, C, A.
  const auto at = static_cast<size_t>(std::clamp<int32_t>(object->OrderInList(), 0, static_cast<int32_t>(list.size())));
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), object);
  // StoreOrderInList only writes the number; SetOrderInList would call the host and re-enter this
  // method.
  for (size_t i = 0; i < list.size(); ++i) list[i]->StoreOrderInList(static_cast<int32_t>(i));
}

void TUpdateObjectLists::Remove(TpZAZUpdateObject* object) {
  for (auto& list : FLists) {
    const auto it = std::find(list.begin(), list.end(), object);
    if (it == list.end()) continue;
    list.erase(it);
    for (size_t i = 0; i < list.size(); ++i) list[i]->StoreOrderInList(static_cast<int32_t>(i));
  }
}

bool TUpdateObjectLists::HasActive(TUpdateKind kind) const {
  // Counts active objects even when their SQL is blank, which Runnable would reject.
  return std::any_of(FLists[kind].begin(), FLists[kind].end(), [](TpZAZUpdateObject* o) { return o->Active(); });
}

void TUpdateObjectLists::Execute(TUpdateKind kind, TFIBOrderExecUO order, ISQLObject* source,
                                 bool startTransaction) const {
  // A copy: an object's event may attach or detach objects while the list runs.
  const std::vector<TpZAZUpdateObject*> objects = FLists[kind];
  for (TpZAZUpdateObject* object : objects)
    if (object->ExecuteOrder() == order && object->Runnable()) object->Execute(source, startTransaction);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_PUBLISHED(TpZAZUpdateObject) {
  using T = TpZAZUpdateObject;
  prop("DataSet", &T::DataSet, &T::SetDataSet);
  // The defaults here and below match the fields' initial values in the class, so change both
  // together.
  prop("OrderInList", &T::OrderInList, &T::SetOrderInList).Default(0);
  prop("KindUpdate", &T::KindUpdate, &T::SetKindUpdate).Default(ukModify);
  prop("Active", &T::Active, &T::SetActive).Default(true);
  prop("ExecuteOrder", &T::ExecuteOrder, &T::SetExecuteOrder).Default(oeBeforeDefault);
}

namespace {
// Form resources find the update object by its class name.
const bool kUpdateObjectRegistered = [] {
  RegisterClasses({TpZAZUpdateObject::StaticClass()});
  return true;
}();
}  // namespace

RTL_DEFINE_CLASS(TpZAZUpdateObject)
