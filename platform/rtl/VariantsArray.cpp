// Variant arrays: any number of dimensions up to 64 with arbitrary bounds; copied by value.

#include "rtl/Variants.h"
#include "rtl/VariantsImpl.h"

using namespace rtl_variant;

namespace {

// The dimension count is checked against this before any record is allocated.
constexpr size_t kMaxDims = 64;
constexpr int64_t kMaxElements = VarArrayMaxElements;

bool ValidElementType(TVarType t) {
  switch (t) {
    case varSmallint: case varInteger: case varSingle: case varDouble: case varCurrency: case varDate:
    case varOleStr: case varBoolean: case varVariant: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64: case varString:
      return true;
    default:
      // The FMTBcd code comes from a function call, so it cannot be a case label and is compared
      // here.
      return t == VarFMTBcd();
  }
}

// Yields a reference into the variant's own record, so writes through it change the array itself.
Variant::ArrayData& Data(Variant& a) {
  if (!VarIsArray(a)) VariantInvalidArg();
  return *static_cast<Variant::ArrayData*>(a.RawData().p);
}

const Variant::ArrayData& Data(const Variant& a) {
  if (!VarIsArray(a)) VariantInvalidArg();
  return *static_cast<const Variant::ArrayData*>(a.RawData().p);
}

// Turns one subscript per dimension into a position in Items, the first dimension having stride 1.
// With bounds 0..2 and 1..4, subscripts (2, 3) lie 2 and 2 above their low bounds, giving 2 + 2 *
// 3 = 8.
size_t Offset(const Variant::ArrayData& d, const int32_t* idx, size_t n) {
  if (n != d.Bounds.size()) VariantBadIndex();
  size_t off = 0, stride = 1;
  for (size_t k = 0; k < n; ++k) {
    // Widened first, since a large subscript minus a negative low bound can overflow 32 bits.
    int64_t rel = static_cast<int64_t>(idx[k]) - d.Bounds[k].first;
    if (rel < 0 || rel >= d.Bounds[k].second) VariantBadIndex();
    off += static_cast<size_t>(rel) * stride;
    stride *= static_cast<size_t>(d.Bounds[k].second);
  }
  return off;
}

// The pair is {low, count}, not {low, high}; callers work out the high bound themselves.
const std::pair<int32_t, int32_t>& Dim(const Variant& a, int32_t dim) {
  const auto& d = Data(a);
  if (dim < 1 || static_cast<size_t>(dim) > d.Bounds.size()) VariantBadIndex();
  return d.Bounds[static_cast<size_t>(dim) - 1];
}

Variant Create(const int32_t* bounds, size_t n, TVarType elementType) {
  if (n == 0 || n % 2 != 0 || n / 2 > kMaxDims || !ValidElementType(elementType))
    throw EVariantArrayCreateError("Error creating variant or safe array");
  auto* data = new Variant::ArrayData;
  data->ElementType = elementType;
  int64_t total = 1;
  for (size_t k = 0; k < n; k += 2) {
    // Bounds 1..4 count 4 and 0..-1 count 0, a valid empty dimension; 0..-2 gives -1 and is
    // refused.
    int64_t count = static_cast<int64_t>(bounds[k + 1]) - bounds[k] + 1;
    // Checking after each factor keeps the product within 64 bits: at most 2^28 so far times a
    // count of at most 2^32.
    if (count < 0 || (total *= count) > kMaxElements) {
      // No variant holds the record until SetRaw below, so it must be freed by hand here.
      delete data;
      throw EVariantArrayCreateError("Error creating variant or safe array");
    }
    data->Bounds.emplace_back(bounds[k], static_cast<int32_t>(count));
  }
  Variant zero = VariantZeroOf(elementType);
  data->Items.assign(static_cast<size_t>(total), zero);
  Variant::Data raw;
  raw.p = data;
  Variant r;
  // The type code carries the array flag and the element type together: an Integer array is 0x2000
  // | 0x0003 = 0x2003.
  r.SetRaw(varArray | elementType, raw);
  return r;
}

}  // namespace

Variant VarArrayCreate(std::initializer_list<int32_t> bounds, TVarType elementType) {
  return Create(bounds.begin(), bounds.size(), elementType);
}

Variant VarArrayCreate(const std::vector<int32_t>& bounds, TVarType elementType) {
  return Create(bounds.data(), bounds.size(), elementType);
}

Variant VarArrayOf(std::initializer_list<Variant> values) { return VarArrayOf(std::vector<Variant>(values)); }

Variant VarArrayOf(const std::vector<Variant>& values) {
  // An empty list gives bounds 0..-1, an array with no elements.
  Variant r = VarArrayCreate({0, static_cast<int32_t>(values.size()) - 1}, varVariant);
  Data(r).Items = values;
  return r;
}

int32_t VarArrayDimCount(const Variant& a) {
  return VarIsArray(a) ? static_cast<int32_t>(Data(a).Bounds.size()) : 0;
}

int32_t VarArrayLowBound(const Variant& a, int32_t dim) { return Dim(a, dim).first; }

int32_t VarArrayHighBound(const Variant& a, int32_t dim) {
  const auto& b = Dim(a, dim);
  // Taken wide: low + count overflows for a dimension that ends at INT32_MAX, although the bound itself fits.
  return static_cast<int32_t>(int64_t{b.first} + b.second - 1);
}

int32_t VarArrayIndexAt(const Variant& a, int32_t dim, int64_t offset) {
  const auto& b = Dim(a, dim);
  // After this check the sum cannot pass the high bound, so narrowing it back to 32 bits loses
  // nothing.
  if (offset < 0 || offset >= b.second) VariantBadIndex();
  return static_cast<int32_t>(b.first + offset);
}

TVarType VarArrayElementType(const Variant& a) { return Data(a).ElementType; }

Variant VarArrayGet(const Variant& a, const std::vector<int32_t>& indices) {
  const auto& d = Data(a);
  return d.Items[Offset(d, indices.data(), indices.size())];
}

void VarArrayPut(Variant& a, const Variant& value, const std::vector<int32_t>& indices) {
  auto& d = Data(a);
  // The subscripts are checked before the value is converted, and a failed conversion leaves the
  // old element in place.
  Variant& slot = d.Items[Offset(d, indices.data(), indices.size())];
  if (d.ElementType == varVariant)
    slot = value;
  else
    slot = VarAsType(value, d.ElementType);
}

// Bounds 0..1 and 0..2 hold 6 items; a new high bound of 3 makes 2 * 4 = 8, with the first 6
// unmoved and the rest zero. A high bound one below the low empties the array.
void VarArrayRedim(Variant& a, int32_t highBound) {
  auto& d = Data(a);
  auto& last = d.Bounds.back();
  int64_t count = static_cast<int64_t>(highBound) - last.first + 1;
  if (count < 0) VariantBadIndex();
  int64_t inner = 1;
  // Stays 1 for a one-dimensional array.
  for (size_t k = 0; k + 1 < d.Bounds.size(); ++k) inner *= d.Bounds[k].second;
  if (inner * count > kMaxElements) throw EVariantArrayCreateError("Error creating variant or safe array");
  last.second = static_cast<int32_t>(count);
  // The last dimension is outermost, so the kept elements stay where they are.
  d.Items.resize(static_cast<size_t>(inner * count), VariantZeroOf(d.ElementType));
}

Variant Variant::operator[](int32_t index) const { return VarArrayGet(*this, {index}); }

// A non-array fails here at once, but the index is checked only when the element is read or
// written. The result refers to this variant and must not outlive it.
VarArrayElement Variant::operator[](int32_t index) {
  if (!VarIsArray(*this)) VariantInvalidArg();
  return VarArrayElement(*this, index);
}

VarArrayElement& VarArrayElement::operator=(const Variant& value) {
  VarArrayPut(FArray, value, {FIndex});
  return *this;
}

// Copies the other element's value into this one's array, converting as any write does; it does
// not make this object refer to the other element.
VarArrayElement& VarArrayElement::operator=(const VarArrayElement& other) { return *this = other.Value(); }

VarArrayElement::operator Variant() const { return Value(); }

Variant VarArrayElement::Value() const { return VarArrayGet(FArray, {FIndex}); }
