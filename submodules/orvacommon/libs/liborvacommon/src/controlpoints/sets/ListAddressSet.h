// orvacommon::ListAddressSet: an address set of an explicit, ordered list of addresses,
// duplicates allowed. Type code 'csi1', written in the address list form in list order.
//
// Up to three addresses live inside the set; more grow on the heap. The owner appends to and
// clears the list directly (GetAddressList). The address-set factory keeps a pool of these for
// restored 'csi1' archives, which other classes that view address lists write too. Takes no lock;
// used by one thread at a time, and its list must not change on another thread while an iterator
// runs.
//
//   ListAddressSet set(ControlPointAddress(CPK_Input, CPK_Level, 0), ControlPointAddress(CPK_Input, CPK_Mute, 0));
//   (void)set.GetAddressList().AddTail(ControlPointAddress(CPK_Output, CPK_Level, 2));
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_LISTADDRESSSET_H
#define ORVACOMMON_CONTROLPOINTS_SETS_LISTADDRESSSET_H

#include "controlpoints/sets/IControlPointAddressSet.h"
#include "util/Queue.h"

namespace orvacommon {

class ListAddressSet : public IControlPointAddressSet {
 public:
  /** 'csi1'. */
  static constexpr zorbel::uint32 kTypeCode = zorbel::FourCC("csi1");

  /** Each constructor keeps the given order; when the list cannot grow, the addresses appended so
   *  far stay. */
  ListAddressSet() = default;
  ListAddressSet(const ControlPointAddress& first, const ControlPointAddress& second);
  ListAddressSet(const ControlPointAddress& a0, const ControlPointAddress& a1, const ControlPointAddress& a2,
                 const ControlPointAddress& a3);
  /** The count addresses of the array (none for a null array). */
  ListAddressSet(const ControlPointAddress* addresses, zorbel::uint32 count);
  ListAddressSet(const ListAddressSet& other);
  /** Copies the other's addresses; an empty other also frees the heap storage of this list. When
   *  memory runs out the list keeps its old contents. */
  ListAddressSet& operator=(const ListAddressSet& other);
  ~ListAddressSet() override = default;

  zorbel::Queue<ControlPointAddress>& GetAddressList() { return mList; }
  const zorbel::Queue<ControlPointAddress>& GetAddressList() const { return mList; }

  zorbel::uint32 GetSize() const override { return mList.GetNumItems(); }
  const char* GetTypeName() const override;
  /** Type code plus every address's hash: order does not matter, duplicates count each time. */
  zorbel::uint32 CalculateChecksum() const override;
  /** The all-zero address for an empty list. */
  ControlPointAddress GetFirstAddress() const override;
  ControlPointAddress GetLastAddress() const override;
  /** A pooled iterator at index 0; it sees addresses appended while it runs. */
  ControlPointAddressSetIteratorRef CreateIteratorImplementation() const override;
  /** The list's length (at least 1): every address is compared. */
  zorbel::uint32 GetPlaceLookupCost() const override;
  /** The indices at which the list holds address (duplicates give several). */
  bool FindPlaces(const ControlPointAddress& address, zorbel::uint32 firstPlace, zorbel::uint32 maxPlaces,
                  zorbel::Queue<zorbel::uint32>& places) const override;

  bool IsFixedSize() const override { return false; }
  zorbel::uint32 TypeCode() const override { return kTypeCode; }
  /** Empties the list (keeping its storage) and reads an address list form: fewer than 4 bytes
   *  leave it empty (success); "Bad Data" for a count that does not fit the bytes and "Out of
   *  Memory" leave it empty too. */
  zorbel::status_t Unflatten(const zorbel::uint8* buffer, zorbel::uint32 numBytes) override;

 private:
  zorbel::Queue<ControlPointAddress> mList;
};

}  // namespace orvacommon

#endif
