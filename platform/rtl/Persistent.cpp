/*
 * Assignment is offered to the source first: Assign calls its AssignTo, and the version here turns
 * back to the destination's AssignError, which throws EConvertError naming both classes.
 */
#include "rtl/Persistent.h"

void TPersistent::Assign(TPersistent* source) {
  if (source)
    source->AssignTo(this);
  else
    AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* dest) { dest->AssignError(this); }

void TPersistent::AssignError(TPersistent* source) {
  String sourceName = source ? source->ClassName() : String("nil");
  throw EConvertError("Cannot assign a " + sourceName + " to a " + ClassName());
}

void TPersistent::DefineProperties(TFiler*) {}

TPersistent* TPersistent::GetOwner() { return nullptr; }

String TPersistent::GetNamePath() {
  String result = ClassName();
  if (TPersistent* owner = GetOwner()) {
    String ownerPath = owner->GetNamePath();
    // The path grows from the outermost owner inwards; an owner with an empty path adds no prefix,
    // so no leading dot appears.
    if (!ownerPath.empty()) result = ownerPath + "." + result;
  }
  return result;
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TPersistent)
